#pragma once
// Writes a picture of a reached state as "<name>.png" into the folder that
// $KR7_SCREENSHOTS names; nothing without it.

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

namespace uitest
{

inline void save_screenshot(const QImage& image, const std::string& name)
{
    const char* folder = std::getenv("KR7_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0')
        return;
    image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

} // namespace uitest
