export const en = {
  tasks: {
    attachments: "Attachments",
    history: "History",
    collaboration: "Collaboration",
    collaborationHint: "Comments, attachments and change history",
    writeCommentPlaceholder: "Write a comment or attach a photo… Use @ to mention",
    attachPhoto: "Attach a photo to the comment",
    comment: "Comment",
    maxPhotos: "You can attach at most {{count}} photos per comment.",
    edited: "(edited)",
    deleteComment: "Delete comment",
    editComment: "Edit comment",
    loadOlder: "Load earlier",
    collaborationError: "Error during collaboration",
    activityError: "Activity error",
    promptNoComments: "- No comments",
  },
};
