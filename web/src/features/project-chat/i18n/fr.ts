export const fr = {
  projects: {
    chatTitle: "Chat du projet",
    chatMembers: 'Conversation entre les membres de "{{name}}"',
    chatClose: "Fermer le chat",
    chatEmptyBody: "Écris le premier message pour commencer la conversation avec l'équipe.",
    chatNoPermission: "Tu n'as pas l'autorisation d'écrire dans le chat de ce projet.",
    chatPlaceholder: "Écris un message… Utilise @ pour mentionner",
    chatHint: "Envoyer avec Entrée · Nouvelle ligne avec Maj+Entrée",
    messageSendError: "Erreur lors de l'envoi du message",
    chatMessageUpdated: "Message mis à jour",
    chatEditError: "Erreur lors de la modification du message",
    chatMessageDeleted: "Message supprimé",
    chatDeleteError: "Erreur lors de la suppression du message",
    chatMissingScope: "Projet ou utilisateur manquant",
    chatMessageNotFound: "Message introuvable",
    chatSend: "Envoyer",
    chatEdit: "Modifier",
    chatDelete: "Supprimer",
    chatComposerLabel: "Message",
    chatEditLabel: "Modifier le message",
  },
  dashboard: {
    noMessages: "Aucun message",
  },
  common: {
    edited: "modifié",
  },
};
