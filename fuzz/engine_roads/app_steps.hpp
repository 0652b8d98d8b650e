// The application's steps: the command bodies that connect, restore and change or remove
// the key, run as the page would call them, under their locks, on the simulation's home.
#pragma once

#include <optional>
#include <string>

#include "engine_roads/model.hpp"
#include "engine_roads/script.hpp"
#include "lib/command.hpp"

namespace vc::roads {

struct AppResult {
  bool ran = false;      // a body was called
  bool stopped = false;  // the application stopped in the middle (the reply is nobody's)
  CommandOutcome outcome = Json(nullptr);
  std::string text;      // what was asked, for the step list
  std::string model;     // the model a connect asked for
};

// A fresh application state as a start builds it, on the model's home and overrides: no
// key read yet, the service's models when a key is stored.
void start_app(Model& model);

// Runs the step's command with the file modes binding, and stops the application at the
// step's moment when it asks for a stop. A stopped application starts afresh.
AppResult run_app_step(Model& model, const Step& step);

// The model a connect of `tool` asks for with the step's byte: one the tool may use.
std::string chosen_model(Model& model, std::size_t tool, std::uint8_t a);

}  // namespace vc::roads
