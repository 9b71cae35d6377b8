#include "cli/completion_powershell.h"

#include "cli/completion_template.h"

namespace cli {

namespace {

// Kept small: PowerShell inserts no blank after a completion on its own (so
// NoSpace needs nothing), and when nothing is returned it offers paths itself.
constexpr const char* powerShellTemplate = R"SCRIPT(# powershell completion for @NAME@
#
# Load it in the current session with:
#   @NAME@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -Native -CommandName '@NAME@' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    # The words before the one being completed, without the program name.
    $words = @()
    foreach ($element in ($commandAst.CommandElements | Select-Object -Skip 1)) {
        if ($element.Extent.StartOffset -ge $cursorPosition) { break }
        if ($element.Extent.EndOffset -ge $cursorPosition -and $wordToComplete -ne '') { break }
        if ($element -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
            $words += $element.Value
        } else {
            $words += $element.Extent.Text
        }
    }
    $arguments = @($words) + @($wordToComplete)
    # Windows PowerShell and PowerShell before 7.3 (or with Legacy argument
    # passing) join the arguments of a program into its command line without
    # escaping them and drop empty ones: each word then goes as one quoted
    # argument by the rules programs split their command line by. Later
    # versions quote them themselves. \z, not $: .NET's $ also matches before
    # a final line feed.
    $version = $PSVersionTable.PSVersion
    $legacy = $version.Major -lt 7 -or ($version.Major -eq 7 -and $version.Minor -lt 3) -or
        $PSNativeCommandArgumentPassing -eq 'Legacy'
    if ($legacy) {
        $arguments = @($arguments | ForEach-Object {
            '"' + ($_ -replace '(\\*)"', '$1$1\"' -replace '(\\+)\z', '$1$1') + '"'
        })
    }

    $lines = @(& '@NAME@' @REQUEST@ @arguments 2>$null)
    if ($lines.Count -eq 0 -or $lines[-1] -notmatch '^:(\d+)$') { return }
    $directive = [int]$Matches[1]
    if ($directive -band 1) { return }

    # For "--name=value" the program answers with values.
    $head = ''
    if ($wordToComplete -match '^(-[^=]*=)') { $head = $Matches[1] }
    foreach ($line in ($lines | Select-Object -First ($lines.Count - 1))) {
        $name, $description = $line -split "`t", 2
        if ($name -eq '') { continue }
        if ($head -ne '' -and -not $name.StartsWith($head, [StringComparison]::Ordinal)) { $name = $head + $name }
        if (-not $name.StartsWith($wordToComplete, [StringComparison]::Ordinal)) { continue }
        if (-not $description) { $description = $name }
        $text = $name
        if ($name -match '[\s''"`$;,(){}|&<>@#]') { $text = "'" + $name.Replace("'", "''") + "'" }
        [System.Management.Automation.CompletionResult]::new($text, $name, 'ParameterValue', $description)
    }
}
)SCRIPT";

}  // namespace

// On the legacy path each word is quoted by hand: a"b is sent as "a\"b", a trailing backslash is
// doubled so that it does not escape the closing quote, and an empty partial word becomes "" so
// that it is not dropped and the program still sees it as the last word. For "--out=js" the answer
// "json" is turned into "--out=json" before the prefix test. A candidate with blanks or special
// characters is inserted in single quotes with inner ones doubled, so it's becomes 'it''s', while
// the menu shows it unquoted.
std::string PowerShellCompletionScript(const Command& root, bool descriptions) {
  return FillCompletionTemplate(powerShellTemplate, root, descriptions);
}

}  // namespace cli
