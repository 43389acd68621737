# bash completion for tidyrex-cli

_tidyrex_cli() {
  local cur prev words cword
  _init_completion || return

  local cmd="" sub="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -*) ;;
      *)
        if [[ -z $cmd ]]; then cmd=${words[i]}
        elif [[ -z $sub ]]; then sub=${words[i]}
        fi ;;
    esac
  done

  case $prev in
    --link) COMPREPLY=($(compgen -W 'hard reflink' -- "$cur")); return ;;
    --method) COMPREPLY=($(compgen -W 'trash delete folder secure' -- "$cur")); return ;;
    --mode) COMPREPLY=($(compgen -W 'groups mp3 user' -- "$cur")); return ;;
    --sort) COMPREPLY=($(compgen -W 'name version publisher' -- "$cur")); return ;;
    --by) COMPREPLY=($(compgen -W 'name size created modified content artist album title' -- "$cur")); return ;;
    --save | --load) _filedir dupes; return ;;
    --location) COMPREPLY=($(compgen -W 'user common' -- "$cur")); _filedir -d; return ;;
    --group | --mask | --publisher | --search | --name | --command | --item) return ;;
  esac

  if [[ -z $cmd ]]; then
    COMPREPLY=($(compgen -W 'scan clean dupes analyze startup uninstall settings lists journal help --help --version' -- "$cur"))
    return
  fi

  local opts="" subs="" files=""
  case $cmd in
    scan) opts="--masks --temp-folders --empty-folders --custom --quick --json"; files=dir ;;
    clean) opts="--masks --temp-folders --empty-folders --custom --quick --json --method --yes"; files=dir ;;
    dupes) opts="--mode --group --mask --by --json --save --load --auto-select --delete --link --method --yes"; files=dir ;;
    analyze) opts="--json --total --cross-mounts --show-hidden"; files=dir ;;
    startup)
      subs="list disable enable delete create"
      case $sub in
        list) opts="--json" ;;
        disable | enable) opts="--location" ;;
        delete) opts="--location --yes" ;;
        create) opts="--location --name --command" ;;
      esac ;;
    uninstall)
      subs="list hide restore run"
      case $sub in
        list) opts="--updates --hidden --publisher --search --sort --descending --json" ;;
        run) opts="--yes" ;;
      esac ;;
    settings)
      subs="list get set"
      [[ $sub == list ]] && opts="--json" ;;
    lists)
      subs="show"
      if [[ $sub == show ]]; then
        opts="--json"
        [[ $cur != -* ]] && COMPREPLY=($(compgen -W 'masks tempfolders custom exclusions folder-exclusions empty-exclusions dupe-exclusions' -- "$cur")) && return
      fi ;;
    journal)
      subs="list show undo"
      case $sub in
        list | show) opts="--json" ;;
        undo) opts="--item --yes --rename --json" ;;
      esac ;;
  esac

  if [[ -n $subs && -z $sub ]]; then
    COMPREPLY=($(compgen -W "$subs --help" -- "$cur"))
  elif [[ $cur == -* || -z $files ]]; then
    COMPREPLY=($(compgen -W "$opts --help" -- "$cur"))
  else
    _filedir -d
  fi
} && complete -F _tidyrex_cli tidyrex-cli
