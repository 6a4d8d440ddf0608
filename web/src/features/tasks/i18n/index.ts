import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
import { fr } from "./fr";
import { it } from "./it";

/** The task feature's texts by language. */
export const tasksTexts = { it, en, de, fr, es };
