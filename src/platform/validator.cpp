/*
 * Checks a content folder by loading its files through the engine's own loader and collecting what
 * goes wrong. A run loads the project, creates an engine from it, gathers the files to check,
 * examines the build list, loads each file, checks the names used in component settings and then
 * hands everything to the caller's rules. While a file loads, its objects and components are
 * indexed by pointer, so that later steps can say where in the file a problem sits. All lines are
 * finally grouped by file; a wrong argument ends the run early and is kept apart from content
 * problems.
 */
#include "platform/validator.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "platform/engine.h"
#include "platform/json_file.h"
#include "platform/scene_loader.h"
#include "platform/services/log.h"

namespace engine {

namespace fs = std::filesystem;

std::string CheckedFile::PlaceOf(const Object* target) const {
  // Whatever Index did not record falls back to the top level, null and Transform components
  // included.
  auto it = places_.find(target);
  return it == places_.end() ? std::string("top level") : it->second;
}

const CheckedFile* ContentCheck::Listed(int buildIndex) const {
  // The file returned may have failed to load, so a rule should look at loaded first. Files off
  // the build list carry -1, so only an index from 0 up is meaningful.
  for (const CheckedFile& f : files_)
    if (f.buildIndex == buildIndex) return &f;
  return nullptr;
}

void ContentCheck::Add(const std::string& file, const std::string& place, const std::string& what) {
  problems_.emplace_back(file, place + ": " + what);
}

namespace {

constexpr const char* kProjectFile = "project.json";

// A name a file gives for a picture or a sound: a plain relative name, so the file looked for is one
// of the art or sounds folder.
bool PlainName(const std::string& name) {
  // Sub-folders are fine: ui/ok passes, while /ok and ../ok do not. Backslashes are refused
  // because they separate folders on Windows but are ordinary characters elsewhere.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  for (const auto& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

// `path` lexically inside `dir` (both absolute and normal): the relative path, else nullopt.
std::optional<fs::path> RelativeInside(const fs::path& path, const fs::path& dir) {
  // Inside /c, the path /c/scenes/a.json gives scenes/a.json. A path beside the folder starts with
  // .. and the folder itself gives a single dot, so both are refused, as is the empty result for
  // paths that cannot be related.
  fs::path rel = path.lexically_relative(dir);
  if (rel.empty() || *rel.begin() == ".." || rel == ".") return std::nullopt;
  return rel;
}

// A build-list entry names a file of the content folder: relative, and never stepping out of it.
bool StaysInFolder(const fs::path& rel) {
  if (rel.empty() || rel.is_absolute()) return false;
  // Normalised first, so scenes/../a.json passes as a.json, while scenes/../../a.json still begins
  // with .. and fails.
  for (const auto& part : rel.lexically_normal())
    if (part == "..") return false;
  return true;
}

bool StartsWith(const fs::path& rel, const char* folder) {
  // Compares the whole first part of the path, so scenes2/a.json is not taken for a file under
  // scenes.
  return !rel.empty() && *rel.begin() == folder;
}

}  // namespace

class ContentValidator {
 public:
  // Made absolute and normal at once, because RelativeInside compares paths purely as text. The
  // rules are kept by reference and must outlive the validator.
  ContentValidator(const fs::path& contentDir, const ContentRules& rules)
      : contentDir_(fs::absolute(contentDir).lexically_normal()), rules_(rules) {}

  // Call once per validator: the build list, the scan problems and the file lookups are added to
  // as it runs and never cleared.
  ValidationResult Run(const std::vector<fs::path>& given) {
    ValidationResult result;
    std::error_code ec;
    if (!fs::is_directory(contentDir_, ec)) {
      result.usageError = "no content folder " + contentDir_.string();
      return result;
    }
    // The folder with its links resolved, against which LeadsOutside compares resolved files. If
    // it cannot be resolved, the plain path stands in.
    canonicalContent_ = fs::weakly_canonical(contentDir_, ec);
    if (ec) canonicalContent_ = contentDir_;

    std::string error;
    std::optional<Project> project = Project::Load(contentDir_, error);
    if (!project) {
      // Without the layer and tag names nothing else can be read as the game reads it.
      result.problems.push_back(error);
      result.filesChecked = 1;
      return result;
    }
    EngineConfig config;
    config.contentDir = contentDir_;
    Engine engine(std::move(*project), config);
    const Project& p = engine.project();
    // Keeps one entry per scene, bad and repeated ones too, so that a position here is also the
    // build index.
    for (size_t i = 0; i < p.scenes().size(); ++i) listed_.push_back(Normal(p.scenes()[i]));

    std::vector<Target> targets;
    bool buildList = given.empty();
    if (given.empty()) {
      for (const char* folder : {"scenes", "templates"}) ScanFolder(folder, targets);
    } else {
      for (const fs::path& g : given) {
        std::optional<Target> t = Classify(g, result.usageError);
        // Classify returns nothing both for project.json and for a path it cannot check; only the
        // error text tells them apart, so it is tested first.
        if (!result.usageError.empty()) return result;
        if (!t) {
          buildList = true;  // project.json
          continue;
        }
        // A file given twice is loaded once. The display name decides, so two spellings of the
        // same content file also count as one.
        if (!Has(targets, t->display)) targets.push_back(std::move(*t));
      }
    }
    // Comes after the folder scan or the given files, so only listed scenes that are not yet among
    // the targets get added.
    if (buildList) AddListedScenes(targets);

    std::vector<CheckedFile> files;
    files.reserve(targets.size());
    // Problems found before the rules run.
    std::vector<std::pair<std::string, std::string>> early = scanProblems_;
    auto add = [&early](const std::string& file, const std::string& line) { early.emplace_back(file, line); };
    if (buildList) CheckBuildList(p, add);
    for (Target& t : targets) files.push_back(Load(engine, t, add));
    // A file that failed to load already has its own problem line and is not searched for names.
    for (const CheckedFile& f : files)
      if (f.loaded)
        for (GameObject* root : f.roots) CheckNames(p, f, root, add);

    ContentCheck check(p, files, buildList);
    if (rules_) rules_(check);

    // One block of lines a file, in the order the files were checked.
    std::vector<std::string> order;
    // Sets the order of the report: the build list, then folders that could not be read, then the
    // files as checked.
    if (buildList) order.push_back(kProjectFile);
    for (const auto& folder : scanProblems_) order.push_back(folder.first);
    for (const CheckedFile& f : files) order.push_back(f.display);
    auto rank = [&order](const std::string& file) {
      // A rule may report against a name that is not in the order; find then returns the end, and
      // those lines come last.
      return static_cast<size_t>(std::find(order.begin(), order.end(), file) - order.begin());
    };
    std::vector<std::pair<std::string, std::string>> all = early;
    all.insert(all.end(), check.problems().begin(), check.problems().end());
    // Must be stable: within one file the loading and name problems stay ahead of those from the
    // rules, each in the order it was found.
    std::stable_sort(all.begin(), all.end(),
                     [&rank](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    for (const auto& [file, line] : all) result.problems.push_back(file + ": " + line);
    // Counts files that failed to load or were refused as well, plus one for project.json when the
    // build list was checked.
    result.filesChecked = static_cast<int>(files.size()) + (buildList ? 1 : 0);
    files.clear();  // the scenes' objects go before the engine that holds the templates they refer to
    return result;
  }

 private:
  struct Target {
    fs::path path;        // where it is read from
    std::string display;  // how messages name it
    bool inContent = false;
    std::optional<CheckedFile::Kind> kind;  // none for a file outside the folder: its members tell
    std::string templateName;
    std::string refusal;  // set when it must not be read at all
  };

  using AddProblem = std::function<void(const std::string& file, const std::string& line)>;

  static std::string Normal(const std::string& entry) {
    return fs::path(entry).lexically_normal().generic_string();
  }

  static bool Has(const std::vector<Target>& targets, const std::string& display) {
    return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.display == display; });
  }

  int BuildIndexOf(const std::string& rel) const {
    // The first match wins, so a scene listed twice has its earlier index, the one CheckBuildList
    // names in its message.
    for (size_t i = 0; i < listed_.size(); ++i)
      if (listed_[i] == rel) return static_cast<int>(i);
    return -1;
  }

  // A link inside the folder may lead anywhere; such a file is named, never read.
  bool LeadsOutside(const fs::path& path) const {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    // A path that cannot be resolved counts as leading outside, so a failure here refuses the file
    // rather than reading it.
    return ec || !RelativeInside(real, canonicalContent_);
  }

  Target ContentTarget(const fs::path& rel) const {
    Target t;
    t.path = contentDir_ / rel;
    t.display = rel.generic_string();
    t.inContent = true;
    if (StartsWith(rel, "templates")) {
      t.kind = CheckedFile::Kind::Template;
      // The template name is the path below the folder without its extension:
      // templates/ui/popup.json becomes ui/popup.
      fs::path name = rel.lexically_relative("templates");
      name.replace_extension();
      t.templateName = name.generic_string();
    } else {
      t.kind = CheckedFile::Kind::Scene;
    }
    if (LeadsOutside(t.path)) t.refusal = "leads outside the content folder; not read";
    return t;
  }

  // Every .json file under a folder of the content; a folder that cannot be read through is a
  // problem, so that no file is passed over unchecked.
  void ScanFolder(const char* folder, std::vector<Target>& targets) {
    std::error_code ec;
    const fs::path dir = contentDir_ / folder;
    // A missing folder is no problem; it simply adds no files.
    if (!fs::exists(dir, ec)) return;
    std::vector<fs::path> found;
    fs::recursive_directory_iterator it(dir, ec), end;
    // A failed step sets ec and ends the walk. What was found up to then is still checked, next to
    // the problem added below.
    for (; !ec && it != end; it.increment(ec)) {
      // A separate error code, so an entry whose kind cannot be told does not stop the walk; it is
      // listed like a file.
      std::error_code kind;
      if (it->path().extension() == ".json" && !it->is_directory(kind)) found.push_back(it->path());
    }
    if (ec) scanProblems_.emplace_back(std::string(folder) + "/", "cannot be read through: " + ec.message());
    // Directory iteration has no fixed order, so sorting makes reports repeatable.
    std::sort(found.begin(), found.end());
    for (const fs::path& f : found) targets.push_back(ContentTarget(f.lexically_relative(contentDir_)));
  }

  // A given path: relative to the working folder, else to the content folder. Nullopt for
  // project.json (which stands for the build list); `usage` set for a path that cannot be checked.
  std::optional<Target> Classify(const fs::path& given, std::string& usage) const {
    std::error_code ec;
    fs::path path = given;
    if (!fs::exists(path, ec) && given.is_relative() && fs::exists(contentDir_ / given, ec))
      path = contentDir_ / given;
    if (!fs::exists(path, ec)) {
      usage = "no file " + given.string();
      return std::nullopt;
    }
    if (fs::is_directory(path, ec)) {
      usage =
          given.string() + " is a folder; name scene or template files, or none for the whole content folder";
      return std::nullopt;
    }
    fs::path absolute = fs::absolute(path, ec).lexically_normal();
    // Tried as text first, which keeps the name the user gave for a file that is itself a link.
    // Only then are links resolved on both sides.
    std::optional<fs::path> rel = RelativeInside(absolute, contentDir_);
    if (!rel) {
      // The content folder may be reached through a link.
      fs::path real = fs::weakly_canonical(absolute, ec);
      if (!ec) rel = RelativeInside(real, canonicalContent_);
    }
    if (rel) {
      // Returns with usage still empty, which the caller reads as a request to check the build
      // list.
      if (rel->generic_string() == kProjectFile) return std::nullopt;
      bool listed = BuildIndexOf(rel->generic_string()) >= 0;
      // Listed scenes are accepted wherever they sit in the content folder; other files must be
      // under one of the two folders.
      if (!listed && !StartsWith(*rel, "scenes") && !StartsWith(*rel, "templates")) {
        usage = given.string() +
                " is neither a scene nor a template of the content folder (scenes/, templates/, the build "
                "list) nor project.json";
        return std::nullopt;
      }
      if (rel->extension() != ".json") {
        usage = given.string() + " is not a .json file";
        return std::nullopt;
      }
      return ContentTarget(*rel);
    }
    // A file outside the content folder gets no kind, which makes Load look at its members, and
    // its template name is just the file name without the extension.
    Target t;
    t.path = absolute;
    t.display = given.generic_string();
    t.templateName = given.stem().string();
    return t;
  }

  void AddListedScenes(std::vector<Target>& targets) const {
    for (const std::string& entry : listed_) {
      const fs::path rel(entry);  // already lexically normal
      std::error_code ec;
      if (!StaysInFolder(rel) || !fs::is_regular_file(contentDir_ / rel, ec))
        continue;  // reported by CheckBuildList
      // Links that lead outside are left out here because CheckBuildList reports them, and one
      // problem should not appear twice.
      if (LeadsOutside(contentDir_ / rel) || Has(targets, rel.generic_string())) continue;
      Target t = ContentTarget(rel);
      // An entry added from the build list is loaded as a scene, even where ContentTarget chose a
      // template by its folder.
      t.kind = CheckedFile::Kind::Scene;
      targets.push_back(std::move(t));
    }
  }

  void CheckBuildList(const Project& p, const AddProblem& add) const {
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < p.scenes().size(); ++i) {
      const std::string& entry = p.scenes()[i];
      const std::string place = "scenes[" + std::to_string(i) + "]: ";
      fs::path rel(entry);
      if (!StaysInFolder(rel)) {
        add(kProjectFile, place + QuoteText(entry) + " is not a file of the content folder");
        continue;
      }
      // Keyed by the normal form, so scenes/a.json and scenes/./a.json count as the same entry. A
      // repeat skips the file checks below, which its first entry has already been through.
      auto [at, fresh] = seen.emplace(listed_[i], i);
      if (!fresh) {
        add(kProjectFile, place + QuoteText(entry) + " is listed twice (first at scenes[" +
                              std::to_string(at->second) + "])");
        continue;
      }
      std::error_code ec;
      if (!fs::is_regular_file(contentDir_ / rel, ec)) {
        add(kProjectFile, place + "no scene file " + QuoteText(entry));
      } else if (LeadsOutside(contentDir_ / rel)) {
        add(kProjectFile, place + QuoteText(entry) + " leads outside the content folder; not read");
      }
    }
  }

  static void Index(CheckedFile& f, GameObject* o, const std::string& place) {
    // Places nest as the walk descends and read like objects[0] Menu > children[1] Play >
    // components[0] Button, with the names as QuoteText writes them.
    const std::string here = place + " " + QuoteText(o->name);
    f.places_[o] = here;
    int component = 0;
    for (const auto& c : o->components()) {
      // Skipped before the counter moves, so the numbers count only the other components.
      if (c.get() == static_cast<Component*>(o->transform())) continue;
      f.places_[c.get()] = here + " > components[" + std::to_string(component++) + "] " + c->TypeName();
    }
    int child = 0;
    for (const auto& ch : o->children())
      Index(f, ch.get(), here + " > children[" + std::to_string(child++) + "]");
  }

  CheckedFile Load(Engine& engine, Target& t, const AddProblem& add) {
    CheckedFile f;
    f.display = t.display;
    f.inContent = t.inContent;
    f.kind = t.kind.value_or(CheckedFile::Kind::Scene);
    f.buildIndex = t.inContent ? BuildIndexOf(Normal(t.display)) : -1;
    if (!t.refusal.empty()) {
      // A refused file still gets its entry and its line in the report, but nothing of it is
      // opened.
      add(f.display, t.refusal);
      return f;
    }
    std::string error;
    if (!t.kind) {
      // A file outside the folder is a scene or a template by what it holds.
      Json j;
      if (!ReadJsonFile(t.path, t.display, j, error)) {
        // Run puts the file's name in front of each line, so the name, colon and space are cut off
        // here: 8 characters for a.json. The min keeps a shorter message from making substr throw.
        add(f.display, error.substr(std::min(error.size(), t.display.size() + 2)));
        return f;
      }
      // A file holding both members is taken for a template, since this test comes first.
      if (j.is_object() && j.contains("object")) {
        f.kind = CheckedFile::Kind::Template;
      } else if (!j.is_object() || !j.contains("objects")) {
        add(f.display, "top level: neither a scene (an \"objects\" list) nor a template (an \"object\")");
        return f;
      }
    }
    // Lines the loader or a component logs while the file loads are problems of the file: the game
    // would log them too.
    Log::ClearMemory();
    SceneLoader loader(engine);
    bool ok = false;
    if (f.kind == CheckedFile::Kind::Scene) {
      ok = loader.LoadScene(t.path, t.display, f.owned_, error);
      // After a failed load nothing is indexed and roots stays empty, even if some objects were
      // already created.
      for (size_t i = 0; ok && i < f.owned_.size(); ++i) {
        f.roots.push_back(f.owned_[i].get());
        Index(f, f.owned_[i].get(), "objects[" + std::to_string(i) + "]");
      }
    } else if (t.inContent) {
      // Loaded through the engine, which keeps the object; the file records only a plain pointer
      // in roots and nothing in owned_.
      GameObject* root = engine.LoadTemplate(t.templateName, &error);
      ok = root != nullptr;
      if (ok) {
        f.roots.push_back(root);
        Index(f, root, "object");
      }
    } else {
      std::unique_ptr<GameObject> root;
      ok = loader.LoadTemplateFile(t.path, t.display, t.templateName, root, error);
      if (ok) {
        // The pointer is recorded and indexed before the move below, which leaves root empty.
        f.roots.push_back(root.get());
        Index(f, root.get(), "object");
        f.owned_.push_back(std::move(root));
      }
    }
    f.loaded = ok;
    if (!ok) {
      // The loader's message starts with the file's name; a template's refusal may name another file.
      const std::string prefix = t.display + ": ";
      // The name is cut off only where it matches this file, since Run adds it again; a message
      // about another file is kept whole.
      add(f.display, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error);
    }
    // A file that loaded can still have problems from here, as error lines count whatever the
    // outcome was.
    for (const auto& line : Log::Lines())
      if (line.isError) add(f.display, "logged while loading: " + line.text);
    // Leaves no lines of this load behind; what the log's memory held before the run is gone as
    // well.
    Log::ClearMemory();
    return f;
  }

  // Returns an empty string when the name is fine. Layers and tags are settled by the project's
  // lists, while sprites and sounds leave the switch and are looked up as files.
  std::string NameProblem(const Project& p, NameKind kind, const std::string& name) {
    switch (kind) {
      case NameKind::Layer:
        return p.NameToLayer(name) < 0 ? "unknown layer " + QuoteText(name) : "";
      case NameKind::Tag:
        return p.HasTag(name) ? "" : "unknown tag " + QuoteText(name);
      case NameKind::Sprite:
      case NameKind::Sound:
        break;
    }
    const bool sprite = kind == NameKind::Sprite;
    if (name.empty()) return "";  // no picture, no sound
    const char* what = sprite ? "sprite " : "sound ";
    if (!PlainName(name))
      return what + QuoteText(name) + " is not a name inside the " + (sprite ? "art" : "sounds") + " folder";
    const std::string rel = (sprite ? "art/" : "sounds/") + name + (sprite ? ".png" : ".wav");
    // Remembers the answer per file, so a picture used by a hundred objects is looked for on disk
    // once in a run.
    auto [it, fresh] = exists_.emplace(rel, false);
    if (fresh) {
      std::error_code ec;
      it->second = fs::is_regular_file(contentDir_ / rel, ec);
    }
    return it->second ? "" : what + QuoteText(name) + ": no file " + rel + " in the content folder";
  }

  void CheckNames(const Project& p, const CheckedFile& f, const GameObject* o, const AddProblem& add) {
    for (const auto& c : o->components()) {
      const ComponentType* type = c->type();
      if (!type || c.get() == static_cast<const Component*>(o->transform())) continue;
      for (const FieldInfo& field : type->fields) {
        // Only fields that provide a names function are searched for layer, tag, sprite or sound
        // names.
        if (!field.names) continue;
        // The field calls back for the names it holds, and at, placed just before the problem
        // text, says where inside the setting a name was found.
        field.names(
            type->constSelf(c.get()), [&](NameKind kind, const std::string& name, const std::string& at) {
              std::string what = NameProblem(p, kind, name);
              if (!what.empty())
                add(f.display, f.PlaceOf(c.get()) + " > setting " + QuoteText(field.name) + ": " + at + what);
            });
      }
    }
    for (const auto& child : o->children()) CheckNames(p, f, child.get(), add);
  }

  fs::path contentDir_;
  fs::path canonicalContent_;
  const ContentRules& rules_;
  std::vector<std::string> listed_;  // the build list, each entry lexically normal
  std::map<std::string, bool> exists_;
  std::vector<std::pair<std::string, std::string>> scanProblems_;  // folder, problem
};

ValidationResult ValidateContent(const fs::path& contentDir, const std::vector<fs::path>& files,
                                 const ContentRules& rules) {
  ContentValidator validator(contentDir, rules);
  return validator.Run(files);
}

int RunValidate(const fs::path& contentDir, const std::vector<fs::path>& files, const ContentRules& rules) {
  // Loading logs nothing a reader needs twice: what it logs comes back as problems.
  Log::SetEcho(false);
  ValidationResult r = ValidateContent(contentDir, files, rules);
  Log::SetEcho(true);
  // The exit code tells the cases apart: 2 for a wrong argument, 1 for problems in the content, 0
  // for none. Only the first is written to stderr; the report goes to stdout.
  if (!r.usageError.empty()) {
    std::fprintf(stderr, "goo: --validate: %s\n", r.usageError.c_str());
    return 2;
  }
  for (const std::string& line : r.problems) std::printf("%s\n", line.c_str());
  const size_t n = r.problems.size();
  // The closing line is printed without problems too, for example: validate: 1 file checked, no
  // problems.
  std::printf("validate: %d file%s checked, %s\n", r.filesChecked, r.filesChecked == 1 ? "" : "s",
              n == 0 ? "no problems" : (std::to_string(n) + (n == 1 ? " problem" : " problems")).c_str());
  std::fflush(stdout);
  return n == 0 ? 0 : 1;
}

}  // namespace engine
