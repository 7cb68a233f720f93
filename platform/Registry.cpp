/*
 * Finds described classes by name or type id, runs their operations from text arguments and writes
 * their fields as JSON. Call and Invoke hand back the text of the operation's own wrapper, so an
 * empty result means success at either level. Look-ups walk classes_ in the order of description,
 * which is also the order of the snapshot's members.
 */
#include "platform/Registry.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/Charconv.h"

namespace rw {

namespace detail {

bool ParseArg(std::string_view text, int& out) {
    return ParseInteger(text, out) == std::errc();
}

bool ParseArg(std::string_view text, float& out) {
    return ParseReal(text, out) == std::errc();
}

bool ParseArg(std::string_view text, bool& out) {
    // Only these exact spellings count: "True" or an empty text is refused and leaves out
    // untouched.
    if (text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

// The words fill the gap in ClassBinder's message "needs ... argument", hence the articles.
const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no";
        case ArgKind::Int:
            return "an integer";
        case ArgKind::Float:
            return "a number";
        case ArgKind::Bool:
            return "a true/false";
        case ArgKind::Text:
            return "a text";
    }
    return "an";
}

}  // namespace detail

const OperationInfo* ClassInfo::FindOperation(std::string_view op) const {
    for (const auto& o : operations)
        if (o.name == op) return &o;
    return nullptr;
}

void ClassInfo::WriteFields(const Behaviour& instance, JsonWriter& json) const {
    for (const auto& f : fields) {
        json.Key(f.name);
        f.write(instance, json);
    }
    if (extraSnapshot) extraSnapshot(instance, json);
}

Registry& Registry::Global() {
    // Built at the first call, so descriptions made during static initialisation elsewhere find it
    // ready.
    static Registry registry;
    return registry;
}

ClassInfo& Registry::Add(std::string name, TypeId type) {
    // A known name is reset in place, keeping its position and address. ClassBinder holds a
    // pointer to the ClassInfo, which is why each one sits in its own allocation that a growing
    // classes_ does not move.
    for (auto& c : classes_)
        if (c->name == name) {
            *c = ClassInfo{};
            c->name = std::move(name);
            c->type = type;
            return *c;
        }
    classes_.push_back(std::make_unique<ClassInfo>());
    classes_.back()->name = std::move(name);
    classes_.back()->type = type;
    return *classes_.back();
}

const ClassInfo* Registry::Find(std::string_view name) const {
    for (const auto& c : classes_)
        if (c->name == name) return c.get();
    return nullptr;
}

const ClassInfo* Registry::FindByType(TypeId type) const {
    for (const auto& c : classes_)
        if (c->type == type) return c.get();
    return nullptr;
}

std::string Registry::Invoke(Behaviour& instance, std::string_view operation,
                             std::string_view argument) const {
    const ClassInfo* info = FindByType(instance.typeId());
    if (!info) return "this behaviour has no bindable operations";
    const OperationInfo* op = info->FindOperation(operation);
    if (!op) return "no operation " + info->name + "." + std::string(operation);
    return op->invoke(instance, argument);
}

std::string Registry::Call(const Scene& scene, std::string_view qualified,
                           std::string_view argument) const {
    // Splits at the first dot: "Door.Open" gives "Door" and "Open", "A.b.c" gives "A" and "b.c",
    // while ".Open" and "Door." are refused.
    auto dot = qualified.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == qualified.size())
        return "expected Class.Operation, got \"" + std::string(qualified) + "\"";
    std::string_view cls = qualified.substr(0, dot);
    std::string_view opName = qualified.substr(dot + 1);
    const ClassInfo* info = Find(cls);
    if (!info) return "no class " + std::string(cls);
    const OperationInfo* op = info->FindOperation(opName);
    if (!op) return "no operation " + std::string(qualified);
    // Class set findInstance to include inactive objects, so an operation can run on a behaviour
    // that is switched off.
    Behaviour* instance = info->findInstance(scene);
    if (!instance) return "no " + std::string(cls) + " in this scene";
    return op->invoke(*instance, argument);
}

void Registry::WriteBehaviours(const Scene& scene, JsonWriter& json) const {
    for (const auto& c : classes_) {
        Behaviour* instance = c->findInstance(scene);
        if (!instance) continue;
        json.Key(c->name);
        json.BeginObject();
        c->WriteFields(*instance, json);
        json.EndObject();
    }
}

}  // namespace rw
