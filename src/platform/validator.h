#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/game_object.h"
#include "platform/project.h"

namespace engine {

// A scene or template file the content validator loaded (into memory only: nothing of it wakes or
// runs), handed to the game's own rules.
struct CheckedFile {
  enum class Kind { Scene, Template };

  std::string display;  // how messages name it: "scenes/level1.json", or a path as the user gave it
  Kind kind = Kind::Scene;
  bool inContent = false;  // a file of the content folder
  int buildIndex = -1;     // its place in the build list; -1 when it is not listed
  bool loaded = false;     // false when the loader refused it (its refusal is already reported)
  std::vector<GameObject*> roots;

  // Where an object or component of this file lies, in the loader's words:
  // objects[2] "Ball" > components[1] GameData (a component's index counts the file's components).
  std::string PlaceOf(const Object* target) const;

 private:
  friend class ContentValidator;
  std::unordered_map<const Object*, std::string> places_;
  std::vector<std::unique_ptr<GameObject>> owned_;  // a scene's roots; a template's stays with the engine
};

// What the game's rules see and where they report.
class ContentCheck {
 public:
  ContentCheck(const Project& project, const std::vector<CheckedFile>& files, bool buildListChecked)
      : project_(project), files_(files), buildListChecked_(buildListChecked) {}

  const Project& project() const { return project_; }
  const std::vector<CheckedFile>& files() const { return files_; }
  // Whether the build list is part of this check (the whole folder, or project.json was named).
  bool buildListChecked() const { return buildListChecked_; }
  // The checked file at a build index, or null (not listed, or not checked this time).
  const CheckedFile* Listed(int buildIndex) const;

  // One problem: "<file>: <place>: <what>".
  void Add(const std::string& file, const std::string& place, const std::string& what);
  const std::vector<std::pair<std::string, std::string>>& problems() const { return problems_; }

 private:
  const Project& project_;
  const std::vector<CheckedFile>& files_;
  bool buildListChecked_;
  std::vector<std::pair<std::string, std::string>> problems_;  // file, rest of the line
};

// The game's checks of what only it knows (which scene is the splash, what a level needs).
using ContentRules = std::function<void(ContentCheck&)>;

struct ValidationResult {
  std::vector<std::string> problems;  // one line each, grouped by file
  int filesChecked = 0;
  // Set when the arguments cannot be checked at all (a missing file, a file of another kind).
  std::string usageError;
};

// Checks the scenes and templates of `contentDir` (or only `files`, paths as given: relative to the
// working folder, else to the content folder) without running anything: each file's refusal as the
// loader gives it, the pictures, sounds, layers and tags its settings name, and, when the whole
// folder or project.json is checked, the build list. Reads nothing outside the content folder but
// the given files; writes nothing. Error lines logged while loading become problems of that file.
// Needs every component type registered and no engine running.
ValidationResult ValidateContent(const std::filesystem::path& contentDir,
                                 const std::vector<std::filesystem::path>& files, const ContentRules& rules);

// The command: prints each problem and a summary line to stdout (a usage error to stderr) and
// returns the exit code: 0 clean, 1 problems found, 2 a usage error.
int RunValidate(const std::filesystem::path& contentDir, const std::vector<std::filesystem::path>& files,
                const ContentRules& rules);

}  // namespace engine
