/*
 * Turns an errno value into a Russian phrase for the user. Related codes share one phrase, and any
 * other code gets the generic input-output phrase with its number.
 */
#include "fileerror.h"

#include <cerrno>
#include <string>

namespace platform {

std::string FileErrorText(int err)
{
    const char* text = nullptr;
    switch (err) {
    case ENOENT: text = "папка или файл не найдены"; break;
    case ENOTDIR: text = "часть пути не является папкой"; break;
    case EISDIR: text = "на месте файла стоит папка"; break;
    case EACCES: text = "нет доступа"; break;
    case EPERM: text = "операция запрещена (файл защищён от изменений)"; break;
    case EROFS: text = "диск доступен только для чтения"; break;
    // Running out of space and running out of quota both read as a full disk.
    case ENOSPC: case EDQUOT: text = "диск переполнен"; break;
    case ENAMETOOLONG: text = "слишком длинное имя"; break;
    case ELOOP: text = "циклическая ссылка"; break;
    case EFBIG: text = "файл слишком велик"; break;
    case EMFILE: case ENFILE: text = "открыто слишком много файлов"; break;
    case ENOMEM: text = "недостаточно памяти"; break;
    case EBUSY: case ETXTBSY: text = "файл занят"; break;
    case EXDEV: text = "файлы на разных дисках"; break;
    case ENXIO: case ENODEV: text = "на месте файла стоит устройство или канал"; break;
    case EINTR: text = "операция прервана"; break;
    case EIO: text = "ошибка ввода-вывода"; break;
    default: break;
    }
    if (text) return text;
    // An unlisted code such as ENOMSG gives "ошибка ввода-вывода (код системы N)", with N its
    // number.
    return "ошибка ввода-вывода (код системы " + std::to_string(err) + ")";
}

} // namespace platform
