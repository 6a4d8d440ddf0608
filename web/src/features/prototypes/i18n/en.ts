import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of prototype documents: refusals and failures of storing, loading and checking them.
export const en: TextsOf<typeof it> = {
  creativeTable: {
    prototype: {
      invalidDocument:
        "The prototype must be a self-contained HTML document within 5 MB, with inline scripts and styles and embedded images.",
      runtimeFailed:
        "The prototype has JavaScript errors or does not finish loading. The previous version remains available.",
      missingImage: "The prototype refers to an image that was not generated.",
      uploadFailed: "Unable to share the prototype.",
      loadFailed: "Prototype not accessible. Try again or check your permissions.",
      taskVersionRequired: "Choose a version for every prototype linked to the task.",
    },
    text: {
      unableToPrepareTheImageForAgents: "Unable to prepare the image for the agents.",
    },
  },
};
