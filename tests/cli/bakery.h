/*
 * Builds a command tree whose options write into the fixture's own fields and whose actions append
 * to one call log, so that a test can run a command line and then read what was parsed, called and
 * printed. The constructor wires the tree, and Run feeds it one line and leaves the text in out
 * and err. Run empties those two streams but not calls, which grows over several runs on one
 * object.
 */
#pragma once

// A small made-up command tree for the framework's tests:
//
//   bakery [--store S] [-q|--quiet]     version 2.0
//     bread                              group
//       bake <loaf>                      exactly 1 word; --count, --flour (list), --temp
//       list                             any words; alias "ls"
//     cake                               no argument rule
//     secret                             hidden
//     pantry                             group whose only child is hidden

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/execute.h"
#include "cli/output.h"

namespace bakery {

struct Call {
  std::string path;
  std::vector<std::string> args;
};

// Must stay where it was built: the options are given addresses such as &store and the actions
// capture this, so a tree moved to another object would still write into the old one.
struct Bakery {
  Bakery() {
    root = std::make_unique<cli::Command>("bakery", "Bakery orders");
    root->Version = "2.0";
    root->PersistentOptions().Text(&store, "store", "", "Store name");
    root->PersistentOptions().Switch(&quiet, "quiet", false, "Say less", 'q');

    auto bread = std::make_unique<cli::Command>("bread", "Bread orders");
    auto bake = std::make_unique<cli::Command>("bake <loaf>", "Bake a loaf");
    bake->Args = cli::ArgRule::Exact(1);
    bake->LocalOptions().Integer(&count, "count", 2, "Loaves to bake");
    // The comma inside "spelt, fine" makes the help page quote that item, and the line break in
    // the help text exercises both the page's indentation and the cut to one line in completion.
    bake->LocalOptions().List(&flour, "flour", {"rye", "spelt, fine"}, "Flour kinds\none per occurrence");
    bake->LocalOptions().Integer(&temp, "temp", 0, "Oven temperature");
    bake->Run = Record();
    // Taken before the move below, which leaves bake null. The tree owns the command, so this
    // pointer must not be deleted or used after root is gone.
    bakeCommand = bake.get();
    bread->Add(std::move(bake));
    auto list = std::make_unique<cli::Command>("list", "List breads");
    list->Args = cli::ArgRule::Any();
    list->Aliases = {"ls"};
    list->Run = Record();
    bread->Add(std::move(list));
    root->Add(std::move(bread));

    auto cake = std::make_unique<cli::Command>("cake", "Order a cake");
    cake->Run = Record();
    root->Add(std::move(cake));

    auto secret = std::make_unique<cli::Command>("secret", "Secret recipe");
    secret->Hidden = true;
    secret->Run = Record();
    root->Add(std::move(secret));

    auto pantry = std::make_unique<cli::Command>("pantry", "Pantry");
    auto shelf = std::make_unique<cli::Command>("shelf", "Shelf");
    shelf->Hidden = true;
    shelf->Run = Record();
    pantry->Add(std::move(shelf));
    root->Add(std::move(pantry));
  }

  cli::Action Record() {
    return [this](const cli::Invocation& invocation) { calls.push_back({invocation.command.Path(), invocation.args}); };
  }

  // Runs one command line; parse errors propagate.
  void Run(const std::vector<std::string>& args) {
    // Cleared before the run, not after, so that a line that throws leaves no text of an earlier
    // one behind.
    out.Clear();
    err.Clear();
    cli::Execute(*root, args, cli::Output(out, err));
  }

  std::unique_ptr<cli::Command> root;
  cli::Command* bakeCommand = nullptr;
  std::string store;
  bool quiet = false;
  std::int64_t count = 0;
  std::int64_t temp = 0;
  std::vector<std::string> flour;
  std::vector<Call> calls;
  cli::MemoryStream out;
  cli::MemoryStream err;
};

}  // namespace bakery
