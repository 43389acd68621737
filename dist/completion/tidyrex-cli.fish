# fish completion for tidyrex-cli
set -l commands scan clean dupes analyze startup uninstall settings lists journal
complete -c tidyrex-cli -f
complete -c tidyrex-cli -n "not __fish_seen_subcommand_from $commands" -a "$commands"
complete -c tidyrex-cli -s h -l help -d 'Show help'

for c in scan clean
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -l masks -d 'Search for temporary files'
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -l temp-folders -d 'Search for temporary folders'
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -l empty-folders -d 'Search for empty folders'
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -l custom -d 'Scan custom folders'
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -l quick -d 'Quick scan'
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -l json -d 'Print JSON'
    complete -c tidyrex-cli -n "__fish_seen_subcommand_from $c" -a '(__fish_complete_directories)'
end
complete -c tidyrex-cli -n "__fish_seen_subcommand_from clean dupes" -l method -x -a 'trash delete folder secure' -d 'Removal method'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from clean dupes uninstall startup" -l yes -d 'Really remove'

complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l mode -x -a 'groups mp3 user'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l group -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l mask -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l by -x -a 'name size created modified content artist album title'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l save -r -F
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l load -r -F
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l auto-select
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l delete
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes" -l link -x -a 'hard reflink'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes analyze" -a '(__fish_complete_directories)'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from dupes analyze settings lists journal startup uninstall" -l json -d 'Print JSON'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from analyze" -l total
complete -c tidyrex-cli -n "__fish_seen_subcommand_from analyze" -l cross-mounts

complete -c tidyrex-cli -n "__fish_seen_subcommand_from startup; and not __fish_seen_subcommand_from list disable enable delete create" -a 'list disable enable delete create'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from startup" -l location -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from create" -l name -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from create" -l command -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall; and not __fish_seen_subcommand_from list hide restore run" -a 'list hide restore run'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall" -l updates
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall" -l hidden
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall" -l publisher -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall" -l search -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall" -l sort -x -a 'name version publisher'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from uninstall" -l descending
complete -c tidyrex-cli -n "__fish_seen_subcommand_from settings; and not __fish_seen_subcommand_from list get set" -a 'list get set'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from lists; and not __fish_seen_subcommand_from show" -a show
complete -c tidyrex-cli -n "__fish_seen_subcommand_from show; and __fish_seen_subcommand_from lists" -a 'masks tempfolders custom exclusions folder-exclusions empty-exclusions dupe-exclusions'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from journal; and not __fish_seen_subcommand_from list show undo" -a 'list show undo'
complete -c tidyrex-cli -n "__fish_seen_subcommand_from undo" -l item -x
complete -c tidyrex-cli -n "__fish_seen_subcommand_from undo" -l rename
complete -c tidyrex-cli -n "__fish_seen_subcommand_from undo" -l yes
