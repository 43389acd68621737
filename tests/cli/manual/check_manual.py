#!/usr/bin/env python3
"""Every command, sub-command and option that tidyrex-cli --help shows is in the
manual page source and in the bash completion, and every exit code of the help is in
the manual's EXIT STATUS.

Usage: check_manual.py TIDYREX_CLI MAN_SCD BASH_COMPLETION
"""
import re
import subprocess
import sys

cli, man_path, bash_path = sys.argv[1:4]
man = open(man_path, encoding="utf-8").read()
bash = open(bash_path, encoding="utf-8").read()


def help_of(path):
    out = subprocess.run([cli, *path, "--help"], capture_output=True, text=True, check=True).stdout
    section, subs, opts, codes = None, [], [], []
    for line in out.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            section = line[:-1]
            continue
        m = re.match(r"^  (\S+)", line)
        if not m:
            continue
        if section == "Subcommands":
            subs.append(m.group(1))
        elif section == "Options":
            opts += [o for o in re.findall(r"--[a-z][a-z-]*", m.group(1)) if o != "--help"]
        elif section == "Exit codes":
            codes.append(m.group(1))
    return subs, opts, codes


problems = []
seen_codes = set()
todo = [[]]
while todo:
    path = todo.pop()
    subs, opts, codes = help_of(path)
    seen_codes.update(codes)
    where = " ".join(["tidyrex-cli", *path])
    for sub in subs:
        todo.append(path + [sub])
        if not re.search(r"^## (.*\b)?" + re.escape(sub) + r"\b", man, re.M):
            problems.append(f"{where} {sub}: no heading in {man_path}")
        if not re.search(r"\b" + re.escape(sub) + r"\b", bash):
            problems.append(f"{where} {sub}: not completed by {bash_path}")
    for opt in opts:
        if f"*{opt}*" not in man:
            problems.append(f"{where} {opt}: not described in {man_path}")
        if not re.search(re.escape(opt) + r"\b", bash):
            problems.append(f"{where} {opt}: not completed by {bash_path}")
exit_status = man.split("# EXIT STATUS", 1)[1].split("\n# ", 1)[0]
for code in sorted(seen_codes):
    shown = "*" + code.replace("-", "*-*") + "*"
    if shown not in exit_status:
        problems.append(f"exit code {code}: not in EXIT STATUS of {man_path}")

for p in problems:
    print(p)
print(f"{len(problems)} problems")
sys.exit(1 if problems else 0)
