#include "app/platform/platform_services.h"

#include <QDir>
#include <QFileInfo>

#include "core/logging.h"

namespace tavik {

QString saveFolder(const QString& documents) {
    if (!documents.isEmpty()) {
        const QFileInfo folder(documents);
        if (folder.isDir()) {
            return documents;
        }
        // The folder itself and no missing parent: a missing parent is more likely a drive or
        // share that is not mounted than a folder to make.
        if (!folder.exists() && folder.dir().exists() && QDir().mkdir(documents)) {
            qCInfo(lcApp).noquote() << "Made the documents folder" << documents;
            return documents;
        }
        qCInfo(lcApp).noquote() << "The documents folder" << documents
                                << "cannot be made; saving into the home folder";
    }
    const QString home = QDir::homePath();
    return QFileInfo(home).isDir() ? home : QString();
}

}  // namespace tavik
