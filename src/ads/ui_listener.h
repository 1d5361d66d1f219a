// UIListener: turns chosen buttons at or below its scene object into
// native-ad buttons.
//
// The buttons are chosen by the button path list, a text file of full object
// paths ("Canvas/Menu/MoreGames"), one per line, read from `filePath` under
// the game's data (folder or archive) when the component is created; a path
// that would lead outside the data is refused with one warning. At set-up every
// listed button gets a click listener that asks the ad manager in charge for
// a native ad; its other listeners stay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/kernel/reflect.h"

class UIListener : public core::Component {
public:
    static void describe(core::TypeBuilder<UIListener>& t);

    // The entries read from the list, in file order, each stored once.
    const std::vector<std::string>& buttonPathList() const { return ADButtonPathList; }

    // Splits list text at LF into its non-empty pieces, unchanged (a CR LF file
    // leaves its CR on each), each kept once in order of first appearance.
    static std::vector<std::string> parseButtonPathList(std::string_view text);
    // Whether an entry names `path`. One trailing CR of an entry is not part of
    // the path, so lists with CR LF and with LF line ends both work; an entry
    // that is empty once its CR is gone names nothing.
    static bool listed(const std::vector<std::string>& entries, std::string_view path);

protected:
    void awake() override;
    void start() override;

private:
    void readList();

    std::string filePath = "./Assets/Advertising - 2017-18/NativeADButtonPath.txt";
    std::vector<std::string> ADButtonPathList;
};
