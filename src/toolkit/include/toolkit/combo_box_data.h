// A combo box's transfer data: its strings in order and one selected position.
#pragma once

#include <string>
#include <vector>

namespace owl {

class TComboBoxData {
public:
    void AddString(const std::string& text, bool select = false) {
        Strings.push_back(text);
        if (select) Selection = static_cast<int>(Strings.size()) - 1;
    }
    // Selects the first entry with this text; no match clears the selection.
    void SelectString(const std::string& text) {
        Selection = -1;
        for (std::size_t i = 0; i < Strings.size(); ++i)
            if (Strings[i] == text) {
                Selection = static_cast<int>(i);
                return;
            }
    }
    // Selects by position; a position outside the list clears the selection.
    void Select(int index) { Selection = (index >= 0 && index < static_cast<int>(Strings.size())) ? index : -1; }
    int GetSelIndex() const { return Selection; }

    std::vector<std::string> Strings;
    int Selection = -1;
};

}  // namespace owl
