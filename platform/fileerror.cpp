#include "fileerror.h"
#include "codepage.h"

#include <cerrno>

namespace platform {

std::string FileErrorText(int err)
{
    const char* text;
    switch (err) {
    case ENOENT: case ENOTDIR: text = "папка или файл не найдены"; break;
    case EISDIR: text = "на месте файла стоит папка"; break;
    case EACCES: case EPERM: case EROFS: text = "нет прав на запись"; break;
    case ENOSPC: case EDQUOT: text = "диск переполнен"; break;
    default: text = "ошибка ввода-вывода"; break;
    }
    return Utf8ToAnsi(text);
}

} // namespace platform
