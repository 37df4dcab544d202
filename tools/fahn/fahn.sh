# fahn: runs FAHN and, when a find was answered with j or y at a jump prompt (-j), changes the
# shell's directory to the find's directory. Source this file from ~/.bashrc or ~/.zshrc:
#
#     . /usr/local/share/klockwarden/fahn.sh
#
# A program cannot change its parent shell's directory, so FAHN writes the directory into the
# file that FAHN_JUMP_FILE names, and this function changes to it afterwards.
fahn() {
    local jump_file jump_dir status
    jump_file=$(mktemp "${TMPDIR:-/tmp}/fahn-jump.XXXXXX") || return
    FAHN_JUMP_FILE=$jump_file command fahn "$@"
    status=$?
    # The file holds the path without a line end; the x keeps trailing line feeds of a name.
    jump_dir=$(cat -- "$jump_file"; printf x)
    jump_dir=${jump_dir%x}
    rm -f -- "$jump_file"
    if [ -n "$jump_dir" ]; then
        cd -- "$jump_dir" || return
    fi
    return "$status"
}
