// A task's comments (with mentions and photos), its history, and the panel that shows them with its attachments.
export { useTaskComments, type TaskCommentsState } from "./model/useTaskComments";
export { useTaskActivity } from "./model/useTaskActivity";
export { mergeComments } from "./model/commentList";
export { mentionSuggestions, insertMention, typedMention, type Mentionable } from "./model/mentionSuggestions";
export { CommentText } from "./components/CommentText";
export { MentionTextarea } from "./components/MentionTextarea";
export { TaskCollaborationPanel, type CollaborationTab } from "./components/TaskCollaborationPanel";
export { commentsPromptBlock, mentionFreeText } from "./model/commentList";
