// AssetRef<T>: a setting that names an asset of kind T (a sound, a picture, a
// clip). Scene data gives the asset's name, or null; the scene loader fills in
// the asset through Assets (its codec is in core/kernel/assets.h).
#pragma once

#include <memory>
#include <string>

namespace core {

template <class T>
struct AssetRef {
    std::string name;
    std::shared_ptr<T> asset;
    T* get() const { return asset.get(); }
    T* operator->() const { return asset.get(); }
    explicit operator bool() const { return static_cast<bool>(asset); }
};

}  // namespace core
