#pragma once

#include <string>

namespace kelvarin::ui {

/// Refuses a name to save a scene under whose comment file would be the scene file itself (a
/// name ending in ".txt"): saving its commentary would replace the scene. Throws KelvarinError
/// naming the file; every other name passes.
void RefuseSceneNameOfItsOwnCommentary(const std::string& name);

}  // namespace kelvarin::ui
