// Materials by name, each with named colour properties ("_BaseColor", "_EmissionColor"). Game code
// changes them at run time; the renderer reads them every frame.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/render/Components.h"

namespace rw {

class Material {
public:
    explicit Material(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void SetColor(const std::string& property, Color c) { colors_[property] = c; }
    Color GetColor(const std::string& property) const {
        auto it = colors_.find(property);
        return it != colors_.end() ? it->second : Color{};
    }
    bool HasColor(const std::string& property) const { return colors_.count(property) != 0; }

    // Numbers that say how a surface is shaded; the renderer reads "_Unlit" (1: colour and glow
    // only, no light) and "_Fog" (how much fog covers it, 1 unless set).
    void SetFloat(const std::string& property, float v) { floats_[property] = v; }
    float GetFloat(const std::string& property, float fallback = 0) const {
        auto it = floats_.find(property);
        return it != floats_.end() ? it->second : fallback;
    }

private:
    std::string name_;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
};

class MaterialLibrary {
public:
    // The material of that name, made (white) on first use, so loading by name never fails.
    Material& Get(const std::string& name) {
        auto it = materials_.find(name);
        if (it == materials_.end())
            it = materials_.emplace(name, std::make_unique<Material>(name)).first;
        return *it->second;
    }
    const Material* Find(const std::string& name) const {
        auto it = materials_.find(name);
        return it != materials_.end() ? it->second.get() : nullptr;
    }

private:
    std::map<std::string, std::unique_ptr<Material>> materials_;
};

}  // namespace rw
