#pragma once

#include <QString>

namespace sarnivo {

// The window's options as Config.ini keeps them in section [Main]: OnTop,
// isDoubleClickOpen, CheckShareLinks and KeepHistory ("1" means yes, any
// other text no; a missing key means yes) and Skin (1 to 5). A file that is
// missing or cannot be read gives the defaults: on top, double-click opens,
// shares checked, history kept, skin 1. Each setter writes at once and says
// whether the value could be stored.
class WindowOptions
{
public:
    static constexpr int kSkinCount = 5;

    // `settingsPath` is the settings file, normally ConfigFilePath().
    explicit WindowOptions(QString settingsPath);

    QString settingsPath() const { return m_path; }

    bool stayOnTop() const;
    bool setStayOnTop(bool onTop);

    bool doubleClickOpens() const;
    bool setDoubleClickOpens(bool doubleClick);

    // Whether the rows' cloud-disk shares are checked.
    bool checkShareLinks() const;
    bool setCheckShareLinks(bool check);

    // Whether the searches are remembered in the search history (see
    // SearchHistory::setKeeping).
    bool keepHistory() const;
    bool setKeepHistory(bool keep);

    // The stored skin, 1 to kSkinCount; 0 when the file names none of them
    // (the window then keeps the skin it wears). 1 without the file or key.
    int skin() const;
    bool setSkin(int number);

private:
    QString m_path;
};

} // namespace sarnivo
