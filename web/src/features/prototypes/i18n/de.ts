import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of prototype documents: refusals and failures of storing, loading and checking them.
export const de: TextsOf<typeof it> = {
  creativeTable: {
    prototype: {
      invalidDocument:
        "Der Prototyp muss ein eigenständiges HTML-Dokument bis 5 MB sein, mit eingebetteten Skripten, Stilen und Bildern.",
      runtimeFailed:
        "Der Prototyp enthält JavaScript-Fehler oder lädt nicht vollständig. Die vorherige Version bleibt verfügbar.",
      missingImage: "Der Prototyp verweist auf ein Bild, das nicht erzeugt wurde.",
      uploadFailed: "Der Prototyp kann nicht geteilt werden.",
      loadFailed: "Prototyp nicht zugänglich. Versuche es erneut oder prüfe deine Berechtigungen.",
      taskVersionRequired: "Wähle für jeden mit der Aufgabe verknüpften Prototyp eine Version.",
    },
    text: {
      unableToPrepareTheImageForAgents: "Das Bild kann nicht für die Agenten vorbereitet werden.",
    },
  },
};
