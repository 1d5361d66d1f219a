// Assets: named sounds, pictures, clips and fonts, loaded on first use.
//
// Each kind of asset registers a loader; scene data names assets by name and
// reads them through AssetRef<T>. A missing asset is an error of the scene
// file that names it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "core/data/data_files.h"
#include "core/kernel/asset_ref.h"
#include "core/kernel/field_codec.h"

namespace core {

class Assets {
public:
    explicit Assets(std::shared_ptr<DataFiles> files) : files_(std::move(files)) {}

    // Where loaders read from: every asset file comes through here.
    DataFiles& files() const { return *files_; }
    const std::shared_ptr<DataFiles>& sharedFiles() const { return files_; }

    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& name, std::string& error)>;

    template <class T>
    void setLoader(Loader<T> loader) {
        loaders_[typeid(T)] = [loader = std::move(loader)](const std::string& name, std::string& error) {
            return std::static_pointer_cast<void>(loader(name, error));
        };
    }
    template <class T>
    void add(const std::string& name, std::shared_ptr<T> asset) {
        cache_[{typeid(T), name}] = std::move(asset);
    }
    // The asset, or nullptr with `error` filled.
    // Assets loaded so far, of every type: grows whenever a new one is loaded.
    std::size_t loadedCount() const { return cache_.size(); }
    // Calls `fn` with every loaded asset of type T, until it returns true.
    template <class T, class F>
    void visitLoaded(F&& fn) const {
        for (const auto& [key, asset] : cache_)
            if (key.first == typeid(T) && asset && fn(*std::static_pointer_cast<T>(asset))) return;
    }

    template <class T>
    std::shared_ptr<T> get(const std::string& name, std::string* error = nullptr) {
        const Key key{typeid(T), name};
        if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<T>(it->second);
        std::string why;
        std::shared_ptr<void> made;
        if (auto l = loaders_.find(typeid(T)); l != loaders_.end()) made = l->second(name, why);
        else why = "no loader for this kind of asset";
        if (!made) {
            if (error) *error = why.empty() ? "not found" : why;
            return nullptr;
        }
        cache_[key] = made;
        return std::static_pointer_cast<T>(made);
    }

private:
    using Key = std::pair<std::type_index, std::string>;
    std::shared_ptr<DataFiles> files_;
    std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&, std::string&)>> loaders_;
    std::map<Key, std::shared_ptr<void>> cache_;
};

Assets& assetsOf(LoadContext& ctx);

template <class T>
struct FieldCodec<AssetRef<T>> {
    static void read(const nlohmann::json& j, AssetRef<T>& out, LoadContext& ctx) {
        if (j.is_null()) {
            out = {};
            return;
        }
        if (!j.is_string()) {
            ctx.expected("an asset name (string) or null", j);
            return;
        }
        std::string error;
        auto asset = assetsOf(ctx).template get<T>(j.get<std::string>(), &error);
        if (!asset) {
            ctx.fail("asset \"" + j.get<std::string>() + "\": " + error);
            return;
        }
        out = {j.get<std::string>(), std::move(asset)};
    }
};

}  // namespace core
