/*
 * Produces a bash script whose completion function turns the command line into one call of the
 * program and the answer into COMPREPLY. It cuts the current word at the cursor, glues split words
 * together, runs the hidden request, and gives up unless the last output line is a colon followed
 * by a number. That number is then tested in a fixed order: an error ends the work, the blank and
 * sorting options are set, and the two file filters return early. What remains is matched against
 * the partial word, and file names are offered only if no candidate survives and bit 4 is clear.
 */
#include "cli/completion_bash.h"

#include "cli/completion_template.h"

namespace cli {

namespace {

// Needs bash 4 or later. It leans on nothing from the bash-completion package,
// so it behaves the same in a plain bash; only file names go through that
// package's _filedir when it is loaded, for its handling of quotes and "~".
constexpr const char* bashTemplate = R"SCRIPT(# bash completion for @NAME@
#
# Load it in the current session with:  source <(@NAME@ completion bash)

# Fills COMPREPLY with file names for a partial word: all of them, those with
# one of the given extensions ("ext" args), or directories only ("-d").
__@FUNC@_files() {
    local cur=$1
    shift
    if declare -F _filedir >/dev/null; then
        if [[ ${1-} == -d ]]; then
            _filedir -d
        elif (($# > 0)); then
            local IFS='|'
            _filedir "@($*)"
        else
            _filedir
        fi
        return
    fi
    compopt -o filenames 2>/dev/null
    local ext
    if [[ ${1-} == -d ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    elif (($# > 0)); then
        # Directories too, so that the user can walk down to the files.
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; for ext in "$@"; do compgen -f -X "!*.$ext" -- "$cur"; done)
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

__@FUNC@_complete() {
    COMPREPLY=()
    local typed=${COMP_WORDS[COMP_CWORD]-}
    # Only the part of the word before the cursor is completed.
    if [[ -n ${COMP_LINE-} && -n ${COMP_POINT-} ]]; then
        local before=${COMP_LINE:0:COMP_POINT} n
        for ((n = ${#typed}; n > 0; n--)); do
            [[ $before == *"${typed:0:n}" ]] && break
        done
        typed=${typed:0:n}
    fi

    # bash splits "--name=value" and "a:b" into several words; the program
    # wants them whole.
    local -a words=()
    local word i glueNext=0
    for ((i = 1; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        ((i == COMP_CWORD)) && word=$typed
        if ((i > 1)) && [[ -n $word && $word != *[!=:]* ]]; then
            words[${#words[@]}-1]+=$word
            glueNext=1
        elif ((glueNext)); then
            words[${#words[@]}-1]+=$word
            glueNext=0
        else
            words+=("$word")
        fi
    done
    local full=${words[${#words[@]}-1]}
    # What bash replaces: the text after the last "=" or ":".
    local cur=${full##*[=:]}
    local head=${full%"$cur"}

    local program=${COMP_WORDS[0]}
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    local out
    out=$("$program" @REQUEST@ "${words[@]}" 2>/dev/null)
    local last=${out##*$'\n'}
    [[ $last =~ ^:([0-9]+)$ ]] || return 0
    local directive=${BASH_REMATCH[1]}
    local -a lines=()
    [[ $out == *$'\n'* ]] && mapfile -t lines <<<"${out%$'\n'*}"

    if ((directive & 1)); then
        return 0
    fi
    ((directive & 2)) && compopt -o nospace 2>/dev/null
    ((directive & 32)) && compopt -o nosort 2>/dev/null
    if ((directive & 8)); then
        local -a extensions=()
        for word in "${lines[@]}"; do
            extensions+=("${word%%$'\t'*}")
        done
        __@FUNC@_files "$cur" "${extensions[@]}"
        return 0
    fi
    if ((directive & 16)); then
        local dir=${lines[0]-}
        dir=${dir%%$'\t'*}
        if [[ -n $dir ]]; then
            pushd -- "$dir" >/dev/null 2>&1 && {
                __@FUNC@_files "$cur" -d
                popd >/dev/null 2>&1
            }
        else
            __@FUNC@_files "$cur" -d
        fi
        return 0
    fi

    local -a names=() descriptions=()
    local line name width=0
    for line in "${lines[@]}"; do
        name=${line%%$'\t'*}
        # A candidate for the whole word loses what bash keeps; a value for
        # "--name=" is already only the value.
        [[ -n $head && $name == "$head"* ]] && name=${name#"$head"}
        [[ -n $name && $name == "$cur"* ]] || continue
        names+=("$name")
        if [[ $line == *$'\t'* ]]; then
            descriptions+=("${line#*$'\t'}")
        else
            descriptions+=("")
        fi
        ((${#name} > width)) && width=${#name}
    done

    if ((${#names[@]} == 0)); then
        ((directive & 4)) || __@FUNC@_files "$cur"
        return 0
    fi
    # A single candidate is inserted; so is every entry when cycling through a
    # menu (COMP_TYPE 37 or 42): no descriptions there.
    if ((${#names[@]} == 1)) || [[ ${COMP_TYPE-} == 37 || ${COMP_TYPE-} == 42 ]]; then
        COMPREPLY=("${names[@]}")
        return 0
    fi
    # Otherwise bash only lists the entries and inserts their common start,
    # which the padding after the names leaves as it is.
    local room=$((${COLUMNS:-80} - width - 6)) description
    for i in "${!names[@]}"; do
        description=${descriptions[i]}
        if [[ -z $description ]] || ((room < 8)); then
            COMPREPLY+=("${names[i]}")
            continue
        fi
        ((${#description} > room)) && description="${description:0:room-3}..."
        printf -v line '%-*s  (%s)' "$width" "${names[i]}" "$description"
        COMPREPLY+=("$line")
    done
    return 0
}

complete -F __@FUNC@_complete @NAME@
)SCRIPT";

}  // namespace

// With bash's usual word breaks, "--name=va" arrives as "--name", "=" and "va" and is sent to the
// program as one word. The script then keeps "--name=" as `head` and "va" as `cur`, so both
// "value" and "--name=value" end up as "value", the only part bash replaces. In a listing 80
// columns wide with a longest name of 10, `room` is 80 - 10 - 6 = 64, and a longer description is
// cut to 61 characters plus "...". Below 8 columns of room, names are listed without descriptions.
std::string BashCompletionScript(const Command& root, bool descriptions) {
  return FillCompletionTemplate(bashTemplate, root, descriptions);
}

}  // namespace cli
