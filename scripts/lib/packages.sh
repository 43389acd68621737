# Shared by scripts/setup, scripts/run and scripts/package (sourced, not run).
# Installs only the Debian packages that are missing; as another user than root it asks
# for administrator rights once, through sudo or pkexec, and says why.

# The command prefix that runs a command as root: empty as root, else sudo or pkexec.
root_prefix() {
  if [ "$(id -u)" -eq 0 ]; then
    echo ""
  elif command -v sudo >/dev/null; then
    echo "sudo"
  elif command -v pkexec >/dev/null; then
    echo "pkexec"
  else
    return 1
  fi
}

# Prints the names of the packages given that are not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# Runs a command as root (through sudo or pkexec when needed); $1 says why, in one line.
as_root() {
  local why=$1 prefix
  shift
  if ! prefix=$(root_prefix); then
    echo "$why, which needs administrator rights, but neither sudo nor pkexec is installed." >&2
    echo "Run as root once:  su -c '$*'" >&2
    return 1
  fi
  [ -z "$prefix" ] || echo "$why: asking $prefix for the administrator password (only this once)." >&2
  $prefix env DEBIAN_FRONTEND=noninteractive "$@"
}

# Installs the missing ones of the packages given.
need_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  as_root "Installing ${#missing[@]} missing Debian packages (${missing[*]})" \
    sh -c 'apt-get update && apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "$@"' \
    apt-get-install "${missing[@]}"
}
