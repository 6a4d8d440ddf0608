export const en = {
  tasks: {
    uploadFile: "Upload file",
    loadingAttachments: "Loading attachments…",
    noAttachments: "No attachments",
    previewUnavailable: "Preview unavailable",
    downloadNamed: "Download {{name}}",
    deleteNamed: "Delete {{name}}",
    replaceNamed: "Replace {{name}}",
    attachmentsError: "Error while loading attachments",
    uploadError: "Error while uploading attachments",
    deleteAttachmentError: "Could not delete the attachment",
  },
};
