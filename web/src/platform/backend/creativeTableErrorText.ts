import { translate } from "@/platform/i18n/translator";

/**
 * Refusals of the creative-table procedures (Italian sentences raised by the
 * backend) and the translation keys they are shown as.
 */
export const CREATIVE_TABLE_ERROR_KEYS: Readonly<Record<string, string>> = {
  "Il post-it è cambiato. Ricaricalo prima di modificarlo.": "creativeTable.sticky.conflict",
  "Post-it non valido.": "creativeTable.sticky.invalid",
  "Il post-it non è più disponibile.": "creativeTable.sticky.unavailable",
  "Il prototipo ha una nuova versione. Riaprilo prima di modificarlo.": "creativeTable.prototype.staleVersion",
  "L’analisi del progetto non è disponibile.": "creativeTable.prototype.analysisUnavailable",
  "Solo l’autore può modificare questo prototipo.": "creativeTable.prototype.authorOnly",
  "Solo chi ospita il tavolo può confermare il prototipo.": "creativeTable.prototype.confirmHostOnly",
  "Nessun prototipo da confermare.": "creativeTable.prototype.confirmNone",
  "Accesso negato": "creativeTable.text.accessDenied",
  "Il turno dell’agente non è più assegnato a questo computer.": "creativeTable.turn.noLongerHere",
  "Sessione non disponibile.": "creativeTable.text.sessionUnavailable",
  "Scegli il progetto di questa sessione.": "creativeTable.text.chooseThisSessionSProject",
  "Questo materiale non è disponibile sul tavolo.": "creativeTable.text.thisMaterialIsUnavailableOnTheTable",
  "Questo materiale non è sul tavolo.": "creativeTable.text.thisMaterialIsNotOnTheTable",
  "Seleziona fino a 12 agenti di tua proprietà": "creativeTable.text.selectUpTo12OfYourAgents",
  "Scegli il progetto per avviare il Tavolo creativo.": "creativeTable.text.chooseAProjectToStartTheCreativeTable",
  "Non hai accesso al progetto scelto per il Tavolo creativo.":
    "creativeTable.text.youDonTHaveAccessToTheProjectSelectedFor",
  "Devi essere membro del progetto per avviare il Tavolo creativo.":
    "creativeTable.text.youMustBeAProjectMemberToStartTheCreative",
  "Scrivi un tema per il Tavolo creativo (massimo 150 caratteri).":
    "creativeTable.text.enterATopicForTheCreativeTableUpTo150",
  "Questo tavolo ha già una sessione creativa attiva.": "creativeTable.text.thisTableAlreadyHasAnActiveCreativeSession",
  "Entra in una sala riunioni per avviare il tavolo.": "creativeTable.text.enterAMeetingRoomToStartTheTable",
  "Solo chi ospita il tavolo può scegliere il progetto della sessione.":
    "creativeTable.text.onlyTheTableHostCanChooseTheSessionSProject",
  "Il progetto scelto per il Tavolo creativo non può più essere cambiato.":
    "creativeTable.text.theProjectSelectedForTheCreativeTableCannotBeChanged",
  "Solo chi ospita il tavolo può aggiungere o togliere Tobbin.":
    "creativeTable.text.onlyTheTableHostCanAddOrRemoveTobbin",
  "Scegli se aggiungere Tobbin al tavolo.": "creativeTable.text.chooseWhetherToAddTobbinToTheTable",
  "Solo chi ospita il tavolo può concluderlo.": "creativeTable.text.onlyTheTableHostCanEndIt",
  "Solo chi ha avviato la sessione può eliminarla.": "creativeTable.text.onlyTheSessionHostCanDeleteIt",
  "Materiali della risposta non validi.": "creativeTable.text.invalidReplyMaterials",
  "Questo materiale non è in questa sessione.": "creativeTable.text.thisMaterialIsNotInThisSession",
  "Contributo non valido.": "creativeTable.text.invalidContribution",
  "Questo identificativo di richiesta è già stato usato.": "creativeTable.text.thisRequestIdHasAlreadyBeenUsed",
  "Entra al tavolo per inviare messaggi.": "creativeTable.text.joinTheTableToSendMessages",
  "Richiesta di materiali non valida.": "creativeTable.text.invalidMaterialRequest",
  "Entra al tavolo per rispondere.": "creativeTable.text.joinTheTableToReply",
  "Risposta o messaggio non validi.": "creativeTable.text.invalidReplyOrMessage",
  "Risposta o card non valida.": "creativeTable.text.invalidReplyOrCard",
  "Entra al tavolo per aggiungere materiali.": "creativeTable.text.joinTheTableToAddMaterials",
  "Materiale non valido.": "creativeTable.text.invalidMaterial",
  "Il materiale originale non può essere sostituito.": "creativeTable.text.theOriginalMaterialCannotBeReplaced",
  "Percorso immagine non valido.": "creativeTable.text.invalidImagePath",
  "Questa immagine non può essere modificata.": "creativeTable.text.thisImageCannotBeEdited",
  "Annotazioni non valide.": "creativeTable.text.invalidAnnotations",
  "Tratto non valido.": "creativeTable.text.invalidStroke",
  "Spessore del tratto non valido.": "creativeTable.text.invalidStrokeWidth",
  "Troppi punti nel disegno.": "creativeTable.text.tooManyPointsInTheDrawing",
  "Coordinate non valide.": "creativeTable.text.invalidCoordinates",
  "Le coordinate sono fuori dall’immagine.": "creativeTable.text.coordinatesAreOutsideTheImage",
  "Sono presenti nuove annotazioni: ricarica prima di salvare":
    "creativeTable.text.newAnnotationsAreAvailableReloadBeforeSaving",
  "Entra al tavolo per spostare materiali.": "creativeTable.text.joinTheTableToMoveMaterials",
  "Posizione del materiale non valida.": "creativeTable.text.invalidMaterialPosition",
  "Un altro partecipante ha spostato questo materiale.": "creativeTable.text.anotherParticipantMovedThisMaterial",
  "Entra al tavolo per eliminare materiali.": "creativeTable.text.joinTheTableToDeleteMaterials",
  "Entra al tavolo per ripristinare materiali.": "creativeTable.text.joinTheTableToRestoreMaterials",
  "Questo materiale non appartiene alla sessione.": "creativeTable.text.thisMaterialDoesNotBelongToTheSession",
  "Entra al tavolo per votare.": "creativeTable.text.joinTheTableToVote",
  "Voto non valido.": "creativeTable.text.invalidVote",
  "Chi ospita il tavolo non ha condiviso questo agente.": "creativeTable.text.theHostHasNotSharedThisAgent",
  "Solo chi ospita l’agente può condividere i progressi del suo turno.":
    "creativeTable.text.onlyTheHostCanShareTableAgentProgress",
  "Questo riepilogo non è assegnato a questo agente.": "creativeTable.text.thisSummaryIsNotAssignedToThisAgent",
  "Avanzamento dell’agente non valido.": "creativeTable.text.invalidAgentProgress",
  "Materiali dell’agente non validi.": "creativeTable.text.invalidAgentMaterials",
  "Voti dell’agente non validi.": "creativeTable.text.invalidAgentVotes",
  "Questo identificativo di contributo è già stato usato.": "creativeTable.text.thisContributionIdHasAlreadyBeenUsed",
  "Voto duplicato.": "creativeTable.text.duplicateVote",
  "Voto dell’agente non valido.": "creativeTable.text.invalidAgentVote",
  "Solo chi ha avviato la sessione può creare i task.": "creativeTable.text.onlyTheSessionHostCanCreateTasks",
  "Scegli il progetto di questa sessione prima di creare i task.":
    "creativeTable.text.chooseTheSessionSProjectBeforeCreatingTasks",
  "Condividi almeno un agente configurato per preparare il riepilogo.":
    "creativeTable.text.shareAtLeastOneConfiguredAgentToPrepareTheSummary",
  "Lascia sul tavolo da 1 a 200 materiali per preparare i task.":
    "creativeTable.text.keepBetween1And200MaterialsOnTheTableTo",
  "Riepilogo non valido.": "creativeTable.text.invalidSummary",
  "Il riepilogo usa materiali che non sono sul tavolo.": "creativeTable.text.theSummaryUsesMaterialsOutsideTheTable",
  "I task devono appartenere al progetto scelto per il Tavolo creativo.":
    "creativeTable.text.tasksMustBelongToTheProjectSelectedForTheCreative",
  "Ti serve il permesso di creare task in questo progetto.":
    "creativeTable.text.youNeedPermissionToCreateTasksInThisProject",
  "Seleziona da 1 a 20 task": "creativeTable.text.selectBetween1And20Tasks",
  "Il tavolo è cambiato: aggiorna il riepilogo prima di creare i task.":
    "creativeTable.text.theTableHasChangedRefreshTheSummaryBeforeCreatingTasks",
  "Task del riepilogo non valido.": "creativeTable.text.invalidTaskInTheSummary",
  "Ogni task proposto deve partire da almeno un materiale apprezzato.":
    "creativeTable.text.eachProposedTaskMustStartFromAtLeastOneLiked",
  "Scegli gli assegnatari tra i membri del progetto.": "creativeTable.text.chooseAssigneesFromProjectMembers",
  "Carica il file prima di pubblicare la proposta.": "creativeTable.text.uploadTheFileBeforePublishingTheProposal",
  "Il prototipo deve essere un HTML autonomo entro 5 MB, con script e stili inclusi e immagini incorporate.":
    "creativeTable.prototype.invalidDocument",
  "Scegli una versione per ogni prototipo collegato al task.": "creativeTable.prototype.taskVersionRequired",
};

/** The translated text of a creative-table refusal; unknown ones read as a failed operation. */
export function creativeTableErrorText(message: string): string {
  const key = Object.hasOwn(CREATIVE_TABLE_ERROR_KEYS, message)
    ? CREATIVE_TABLE_ERROR_KEYS[message]
    : "creativeTable.operationFailed";
  return translate(key);
}
