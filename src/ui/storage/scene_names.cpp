/*
 * Stops a save by throwing when the chosen name's comment file would be the scene itself; callers
 * run it before writing, so the file stays untouched.
 */
#include "ui/storage/scene_names.h"

#include "engine/errors.h"
#include "storage/comment_file.h"
#include "ui/common/file_messages.h"

namespace kelvarin::ui {

void RefuseSceneNameOfItsOwnCommentary(const std::string& name) {
    if (storage::CommentFileIsTheScene(name)) {
        throw KelvarinError("Cannot save the scene as " + FileNameInMessage(name) +
                            ": its commentary would be saved over it. Choose a name that does "
                            "not end in \".txt\".");
    }
}

}  // namespace kelvarin::ui
