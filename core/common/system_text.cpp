/*
 * Maps errno values to fixed, translatable sentences, with one shared sentence where two codes
 * mean the same to a user; other codes keep their number in the text.
 */
#include "core/common/system_text.h"

#include "core/common/user_text.h"

#include <cerrno>

QString system_reason(int error) {
    switch (error) {
    case ENOENT:
        return user_text("SystemText", "文件不存在");
    case EACCES:
    case EPERM:
        return user_text("SystemText", "没有权限");
    case EISDIR:
        return user_text("SystemText", "这是一个文件夹");
    case ENOSPC:
#ifdef EDQUOT
    // Guarded because not every platform defines EDQUOT; a used-up quota reads like a full disk.
    case EDQUOT:
#endif
        return user_text("SystemText", "磁盘空间不足");
    case EFBIG:
        return user_text("SystemText", "文件超过了允许的大小");
    case EROFS:
        return user_text("SystemText", "文件系统是只读的");
    case EOVERFLOW:
        return user_text("SystemText", "数值超出文件系统能记录的范围");
    case ENOTDIR:
        return user_text("SystemText", "路径中有一部分不是文件夹");
    case ENAMETOOLONG:
        return user_text("SystemText", "名称太长");
    case ELOOP:
        return user_text("SystemText", "链接层数太多");
    default:
        return user_text("SystemText", "系统错误 %1").arg(error);
    }
}
