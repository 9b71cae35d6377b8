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
  std::string Path;
  std::vector<std::string> Args;
};

struct Bakery {
  Bakery() {
    Root = std::make_unique<cli::Command>("bakery", "Bakery orders");
    Root->Version = "2.0";
    Root->PersistentOptions().Text(&Store, "store", "", "Store name");
    Root->PersistentOptions().Switch(&Quiet, "quiet", false, "Say less", 'q');

    auto bread = std::make_unique<cli::Command>("bread", "Bread orders");
    auto bake = std::make_unique<cli::Command>("bake <loaf>", "Bake a loaf");
    bake->Args = cli::ArgRule::Exact(1);
    bake->LocalOptions().Integer(&Count, "count", 2, "Loaves to bake");
    bake->LocalOptions().List(&Flour, "flour", {"rye", "spelt, fine"}, "Flour kinds\none per occurrence");
    bake->LocalOptions().Integer(&Temp, "temp", 0, "Oven temperature");
    bake->Run = Record();
    BakeCommand = bake.get();
    bread->Add(std::move(bake));
    auto list = std::make_unique<cli::Command>("list", "List breads");
    list->Args = cli::ArgRule::Any();
    list->Aliases = {"ls"};
    list->Run = Record();
    bread->Add(std::move(list));
    Root->Add(std::move(bread));

    auto cake = std::make_unique<cli::Command>("cake", "Order a cake");
    cake->Run = Record();
    Root->Add(std::move(cake));

    auto secret = std::make_unique<cli::Command>("secret", "Secret recipe");
    secret->Hidden = true;
    secret->Run = Record();
    Root->Add(std::move(secret));

    auto pantry = std::make_unique<cli::Command>("pantry", "Pantry");
    auto shelf = std::make_unique<cli::Command>("shelf", "Shelf");
    shelf->Hidden = true;
    shelf->Run = Record();
    pantry->Add(std::move(shelf));
    Root->Add(std::move(pantry));
  }

  cli::Action Record() {
    return [this](const cli::Invocation& invocation) { Calls.push_back({invocation.Command.Path(), invocation.Args}); };
  }

  // Runs one command line; parse errors propagate.
  void Run(const std::vector<std::string>& args) {
    Out.Clear();
    Err.Clear();
    cli::Execute(*Root, args, cli::Output(Out, Err));
  }

  std::unique_ptr<cli::Command> Root;
  cli::Command* BakeCommand = nullptr;
  std::string Store;
  bool Quiet = false;
  std::int64_t Count = 0;
  std::int64_t Temp = 0;
  std::vector<std::string> Flour;
  std::vector<Call> Calls;
  cli::MemoryStream Out;
  cli::MemoryStream Err;
};

}  // namespace bakery
