/*
 * Produces the zsh completion script by filling one fixed template. At completion time the script
 * runs the program with the request word, the earlier words and the partial word, and expects the
 * last output line to be a colon and a number. Without that line it gives up. The number is then
 * read as bits in a fixed order: 1 ends with failure, 8 offers files by extension, 16 offers
 * directories, and the remaining bits shape the candidate list. A new bit that replaces the list
 * therefore has to be tested before the list is built.
 */
#include "cli/completion_zsh.h"

#include "cli/completion_template.h"

namespace cli {

namespace {

// Works both as a file named _@NAME@ in $fpath (compinit loads it on first
// use, running the file as the function's body) and sourced after compinit.
constexpr const char* zshTemplate = R"SCRIPT(#compdef @NAME@
# zsh completion for @NAME@

_@NAME@() {
    local -a args
    # The words typed so far, without the program name and unquoted as the
    # program will see them.
    args=("${(@Q)words[2,CURRENT-1]}")
    local full=${(Q)PREFIX}

    local program=${(Q)words[1]}
    [[ $program == '~/'* ]] && program=$HOME/${program#'~/'}
    local out
    out=$("$program" @REQUEST@ "${args[@]}" "$full" 2>/dev/null)
    local -a lines
    lines=("${(@f)out}")
    local last=${lines[-1]-}
    [[ $last == :<-> ]] || return 1
    local -i directive=${last#:}
    lines[-1]=()

    (( directive & 1 )) && return 1

    # For "--name=value" the program answers with values: keep "--name=" out
    # of what is matched and replaced.
    local head=
    if [[ $PREFIX == -*=* ]]; then
        head=${PREFIX%%=*}=
        IPREFIX+=$head
        PREFIX=${PREFIX#"$head"}
        head=${(Q)head}
    fi

    if (( directive & 8 )); then
        local -a extensions
        local line
        for line in "${lines[@]}"; do
            extensions+=("${line%%$'\t'*}")
        done
        # A lone "(txt)" at the end of a pattern would read as glob qualifiers.
        if (( ${#extensions} == 1 )); then
            _files -g "*.${extensions[1]}"
        else
            _files -g "*.(${(j:|:)extensions})"
        fi
        return
    fi
    if (( directive & 16 )); then
        local dir=${lines[1]-}
        dir=${dir%%$'\t'*}
        if [[ -n $dir ]]; then
            _files -W "$dir" -/
        else
            _files -/
        fi
        return
    fi

    local -a described
    local line name description
    for line in "${lines[@]}"; do
        name=${line%%$'\t'*}
        [[ -n $name ]] || continue
        [[ -n $head && $name == "$head"* ]] && name=${name#"$head"}
        description=
        [[ $line == *$'\t'* ]] && description=${line#*$'\t'}
        # _describe reads "name:description" and wants colons in names escaped.
        name=${name//:/\\:}
        if [[ -n $description ]]; then
            described+=("$name:$description")
        else
            described+=("$name")
        fi
    done

    if (( ${#described} == 0 )); then
        (( directive & 4 )) && return 1
        _files
        return
    fi
    local -a order suffix
    (( directive & 32 )) && order=(-V)
    (( directive & 2 )) && suffix=(-S '')
    _describe "${order[@]}" -t @FUNC@-candidates 'completions' described "${suffix[@]}"
}

if [[ ${funcstack[1]-} == _@NAME@ ]]; then
    # Loaded from $fpath by compinit: this run is the first completion.
    _@NAME@ "$@"
elif (( $+functions[compdef] )); then
    compdef _@NAME@ @NAME@
else
    print -u2 "@NAME@ completion: run 'autoload -U compinit && compinit' before loading this script"
fi
)SCRIPT";

}  // namespace

// The descriptions flag changes nothing but the request word, because the script accepts candidate
// lines with or without a tab. Zsh's own uses of '@', such as "$@", match no field and pass
// through the filling unchanged. A reply ending in ":36" sets 32 and 4, so candidates keep their
// given order and an empty list does not fall back to file names.
std::string ZshCompletionScript(const Command& root, bool descriptions) {
  return FillCompletionTemplate(zshTemplate, root, descriptions);
}

}  // namespace cli
