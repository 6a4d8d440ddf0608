import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  tobbin: {
    ask: "Demande à Tobbin",
    colleague: "Ton collègue de bureau",
    closePanel: "Fermer Tobbin",
    backgroundReply: "Une réponse en cours continue en arrière-plan",
    emptyHistory: "Pose-moi une question sur le travail du bureau.",
    thinking: "Tobbin prépare la réponse…",
    askPlaceholder: "Écris une question à Tobbin",
    stopReply: "Arrêter la réponse",
    sendQuestion: "Envoyer la question",
    desktopChatRequired: "La discussion avec Tobbin est disponible dans l'application de bureau.",
    noModel: "Aucun modèle par défaut sur cet ordinateur : choisis-en un dans les réglages des agents.",
    emptyAnswer: "Tobbin n'a pas répondu.",
    chatUnavailable: "La discussion avec Tobbin n'est pas encore disponible.",
    talk: "Parler à Tobbin",
    unread: "Nouvelles à lire",
    desktopHint: "Fais-moi glisser, lance-moi ou double-clique pour parler",
    petThanks: "Merci, c'est adorable !",
  },
  workspace: { working: "Au travail", workingOn: "Au travail sur {{project}}", waitingTask: "En attente d'une tâche" },
};
