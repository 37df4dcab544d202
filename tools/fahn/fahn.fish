# fahn: runs FAHN and, when a find was answered with j or y at a jump prompt (-j), changes the
# shell's directory to the find's directory; the fish form of fahn.sh. Source this file from
# ~/.config/fish/config.fish, or link it into ~/.config/fish/functions/, where fish loads it when
# fahn is first called:
#
#     source /usr/local/share/klockwarden/fahn.fish
#
# A program cannot change its parent shell's directory, so FAHN writes the directory into the
# file that FAHN_JUMP_FILE names, and this function changes to it afterwards. The file is opened
# on descriptor 9 for the block and removed at once, before FAHN starts: FAHN writes and cat
# reads through /dev/fd/9, and a run ended by Ctrl-C leaves nothing behind. Where no temporary
# file can be made (TMPDIR missing or full), FAHN searches all the same, and a jump changes only
# FAHN's own directory. fish's cd takes paths of at most 4096 bytes: a jump to a deeper
# directory fails with its message, and the shell stays where it was.
function fahn --description 'FAHN, the file finder; ends in the directory of a find answered with j or y'
    set -l tmp /tmp
    set -q TMPDIR[1]; and test -n "$TMPDIR"; and set tmp $TMPDIR
    set -l file (mktemp $tmp/fahn-jump.XXXXXX)
    or begin
        command fahn $argv
        return
    end
    set -l result
    set -l dir
    begin
        rm -f -- $file
        FAHN_JUMP_FILE=/dev/fd/9 command fahn $argv
        set result $status
        # The whole file, trailing line feeds of a name included.
        cat /dev/fd/9 | read -z dir
    end 9>$file
    if test -n "$dir"
        # FAHN leaves the answered prompt without a line end; the prompt of the shell follows.
        printf '\n'
        cd $dir; or return
    end
    return $result
end
