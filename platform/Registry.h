// Names for behaviour operations and fields, so that buttons, sliders and the command line can call
// an operation by name (as a scene binds it) and snapshots can read fields by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Json.h"
#include "platform/Scene.h"

namespace rw {

enum class ArgKind { None, Int, Float, Bool, Text };

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // Returns an empty text on success, otherwise what was wrong with the argument.
    std::function<std::string(Behaviour&, std::string_view argument)> invoke;
};

struct FieldInfo {
    std::string name;
    std::function<void(const Behaviour&, JsonWriter&)> write;
};

struct ClassInfo {
    std::string name;
    TypeId type = nullptr;
    std::function<Behaviour*(const Scene&)> findInstance;
    std::vector<OperationInfo> operations;
    std::vector<FieldInfo> fields;
    std::function<void(const Behaviour&, JsonWriter&)> extraSnapshot;

    const OperationInfo* FindOperation(std::string_view op) const;
    // Writes the fields (and the extra part) as the members of an open JSON object.
    void WriteFields(const Behaviour& instance, JsonWriter& json) const;
};

namespace detail {
bool ParseArg(std::string_view text, int& out);
bool ParseArg(std::string_view text, float& out);
bool ParseArg(std::string_view text, bool& out);
const char* ArgKindName(ArgKind kind);

template <class A>
constexpr ArgKind ArgKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else
        return ArgKind::Text;
}

template <class M>
void WriteJsonValue(JsonWriter& json, const M& value) {
    if constexpr (std::is_enum_v<M>)
        json.Value(static_cast<std::int64_t>(value));
    else if constexpr (std::is_same_v<M, double>)
        json.Value(value);
    else if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>)
        json.Value(static_cast<std::int64_t>(value));
    else
        json.Value(value);
}
}  // namespace detail

template <class T>
class ClassBinder {
public:
    explicit ClassBinder(ClassInfo& info) : info_(&info) {}

    ClassBinder& Operation(std::string name, void (T::*op)()) {
        info_->operations.push_back({std::move(name), ArgKind::None,
                                     [op](Behaviour& b, std::string_view arg) -> std::string {
                                         if (!arg.empty()) return "takes no argument";
                                         (static_cast<T&>(b).*op)();
                                         return {};
                                     }});
        return *this;
    }

    template <class A>
    ClassBinder& Operation(std::string name, void (T::*op)(A)) {
        constexpr ArgKind kind = detail::ArgKindOf<A>();
        info_->operations.push_back(
            {std::move(name), kind, [op](Behaviour& b, std::string_view arg) -> std::string {
                 if constexpr (kind == ArgKind::Text) {
                     (static_cast<T&>(b).*op)(std::string(arg));
                 } else {
                     std::remove_cvref_t<A> value{};
                     if (!detail::ParseArg(arg, value))
                         return std::string("needs ") + detail::ArgKindName(kind) +
                                " argument, got \"" + std::string(arg) + "\"";
                     (static_cast<T&>(b).*op)(value);
                 }
                 return {};
             }});
        return *this;
    }

    template <class M>
    ClassBinder& Field(std::string name, M T::*member) {
        info_->fields.push_back({std::move(name), [member](const Behaviour& b, JsonWriter& json) {
                                     detail::WriteJsonValue(json, static_cast<const T&>(b).*member);
                                 }});
        return *this;
    }

    // A field computed from the instance.
    template <class Fn>
    ClassBinder& Computed(std::string name, Fn fn) {
        info_->fields.push_back({std::move(name), [fn](const Behaviour& b, JsonWriter& json) {
                                     detail::WriteJsonValue(json, fn(static_cast<const T&>(b)));
                                 }});
        return *this;
    }

    // Free-form members written after the named fields.
    ClassBinder& Snapshot(std::function<void(const T&, JsonWriter&)> fn) {
        info_->extraSnapshot = [fn = std::move(fn)](const Behaviour& b, JsonWriter& json) {
            fn(static_cast<const T&>(b), json);
        };
        return *this;
    }

private:
    ClassInfo* info_;
};

class Registry {
public:
    static Registry& Global();

    // Describes T under name; describing a name again starts its description afresh.
    template <class T>
    ClassBinder<T> Class(std::string name) {
        ClassInfo& info = Add(std::move(name), TypeIdOf<T>());
        info.findInstance = [](const Scene& scene) -> Behaviour* {
            return scene.FindObjectOfType<T>(true);
        };
        return ClassBinder<T>(info);
    }

    const ClassInfo* Find(std::string_view name) const;
    const ClassInfo* FindByType(TypeId type) const;
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }

    // Runs "Class.Operation" on the scene's single instance of Class. Returns an empty text on
    // success, otherwise what went wrong.
    std::string Call(const Scene& scene, std::string_view qualified,
                     std::string_view argument) const;
    // Runs an operation of the given instance by name.
    std::string Invoke(Behaviour& instance, std::string_view operation,
                       std::string_view argument) const;

    // One member per described class present in the scene: "Class": {fields...}.
    void WriteBehaviours(const Scene& scene, JsonWriter& json) const;

private:
    ClassInfo& Add(std::string name, TypeId type);
    std::vector<std::unique_ptr<ClassInfo>> classes_;
};

}  // namespace rw
