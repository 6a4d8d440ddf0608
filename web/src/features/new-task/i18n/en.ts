import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of the new task dialog and its draft review.
export const en: TextsOf<typeof it> = {
  tasks: {
    newActivity: "New task",
    advanced: "Advanced",
    taskTitle: "Title",
    namePlaceholder: "Task name",
    chooseProject: "Choose project",
    uploadAttachment: "Upload attachment",
    attachmentsHint: "Drop or paste images and documents here.",
  },
  taskApproval: {
    runReview: "Run AI pre-review",
    rerunReview: "Run AI pre-review again",
    stale: "Draft or reviewer changed: press Review to update the opinion before creating the task.",
    review: "Review",
    reviewing: "Pre-review running…",
    needTitle: "Enter a title.",
    failed: "Pre-review failed. Try again: the task was not created.",
    missingProject: "Choose a project to run the AI pre-review before creating the task.",
    contextUnavailable: "You cannot pre-review drafts for this project. Check your permissions or try again.",
    loading: "Loading pre-review…",
    asyncInstructions: "The task needs approval: it is created now and the AI pre-review continues in the background.",
    draftInstructions: "The project asks for an AI pre-review of the draft before the task is created.",
    optionalInstructions: "The AI pre-review is optional. You can ask for it before creating the task.",
    draftIncomplete: "Complete the description and the reviewers' checklist before the pre-review.",
    draftComplete: "The draft is complete for the pre-review.",
    unavailable: "The required AI pre-review runs only in the desktop app with the project folder linked.",
    aiLocalOnly: "The AI opinion is generated only in the desktop app with the project folder linked.",
    aiLoadingAgents: "Loading agents…",
    chooseReviewer: "Choose an AI reviewer among the account's agents.",
    noAgents: "No agent available for the pre-review.",
    draftReviewer: "AI reviewer of the draft",
  },
};
