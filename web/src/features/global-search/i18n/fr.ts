import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  search: {
    placeholder: "Rechercher des projets, des personnes ou des tâches (#11)",
    results: "Résultats de la recherche",
    loading: "Recherche en cours…",
    error: "La recherche a échoué.",
    empty: "Aucun résultat",
    personUnavailable: "Cette personne n’est plus disponible.",
    peopleError: "Impossible de vérifier cette personne.",
    callTitle: "Rejoindre ou appeler",
    reachAction: "Aller dans sa salle",
    inviteAction: "Inviter à ma table",
    callAction: "Appeler",
  },
  users: { videoCallOffline: "Cette personne n’est pas en ligne." },
  officeInvite: {
    sent: "Invitation envoyée",
    alreadyPending: "Vous avez déjà une invitation en cours pour ce collègue",
    roomUnavailable: "{{name}} ne peut pas entrer dans cette salle. Allez dans l’espace commun pour l’inviter.",
    goToCommon: "Aller dans l’espace commun",
    failed: "Impossible de traiter l’invitation",
  },
};
