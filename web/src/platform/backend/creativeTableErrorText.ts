import { translate } from "@/platform/i18n/translator";

/**
 * Refusals of the creative-table procedures (Italian sentences raised by the
 * backend) and the translation keys they are shown as. The creative table
 * adds its further refusals here.
 */
export const CREATIVE_TABLE_ERROR_KEYS: Readonly<Record<string, string>> = {
  "Il post-it è cambiato. Ricaricalo prima di modificarlo.": "creativeTable.sticky.conflict",
  "Il prototipo ha una nuova versione. Riaprilo prima di modificarlo.": "creativeTable.prototype.staleVersion",
  "Sono presenti nuove annotazioni: ricarica prima di salvare":
    "creativeTable.text.newAnnotationsAreAvailableReloadBeforeSaving",
  "Un altro partecipante ha spostato questo materiale.": "creativeTable.text.anotherParticipantMovedThisMaterial",
  "Accesso negato": "creativeTable.text.accessDenied",
  "Seleziona da 1 a 20 task": "creativeTable.text.selectBetween1And20Tasks",
  "Lascia sul tavolo da 1 a 200 materiali per preparare i task.":
    "creativeTable.text.keepBetween1And200MaterialsOnTheTableTo",
  "Seleziona fino a 12 agenti di tua proprietà": "creativeTable.text.selectUpTo12OfYourAgents",
  "Scrivi un tema per il Tavolo creativo (massimo 150 caratteri).":
    "creativeTable.text.enterATopicForTheCreativeTableUpTo150",
};

/** The translated text of a creative-table refusal; unknown ones read as a failed operation. */
export function creativeTableErrorText(message: string): string {
  const key = Object.hasOwn(CREATIVE_TABLE_ERROR_KEYS, message)
    ? CREATIVE_TABLE_ERROR_KEYS[message]
    : "creativeTable.operationFailed";
  return translate(key);
}
