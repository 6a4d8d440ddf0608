import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
import { fr } from "./fr";
import { it } from "./it";

/** The agent settings's texts by language. */
export const agentSettingsTexts = { it, en, de, fr, es };
