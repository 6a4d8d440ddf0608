export const en = {
  projects: {
    chatTitle: "Project chat",
    chatMembers: 'Conversation between the members of "{{name}}"',
    chatClose: "Close chat",
    chatEmptyBody: "Write the first message to start the conversation with the team.",
    chatNoPermission: "You do not have permission to write in this project's chat.",
    chatPlaceholder: "Write a message… Use @ to mention",
    chatHint: "Send with Enter · New line with Shift+Enter",
    messageSendError: "Error while sending the message",
    chatMessageUpdated: "Message updated",
    chatEditError: "Error while editing the message",
    chatMessageDeleted: "Message deleted",
    chatDeleteError: "Error while deleting the message",
    chatMissingScope: "Project or user missing",
    chatMessageNotFound: "Message not found",
    chatSend: "Send",
    chatEdit: "Edit",
    chatDelete: "Delete",
    chatComposerLabel: "Message",
    chatEditLabel: "Edit message",
  },
  dashboard: {
    noMessages: "No messages",
  },
  common: {
    edited: "edited",
  },
};
