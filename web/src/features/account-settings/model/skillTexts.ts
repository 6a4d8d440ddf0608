// The texts of a skill: its identifier, its checks, the instructions it gets
// when none are written, and the skills every account can install at once.

const SLUG_LIMIT = 64;
const SLUG_FORM = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

/** A name as an identifier: plain letters and digits in groups joined by "-", at most 64 characters. */
export function slugify(name: string): string {
  return name
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, SLUG_LIMIT)
    .replace(/-+$/, "");
}

export const isValidSlug = (slug: string) => slug.length >= 2 && slug.length <= SLUG_LIMIT && SLUG_FORM.test(slug);

/** The instructions a skill gets when they are left empty. */
export function skillTemplate(slug: string, name: string, description: string): string {
  const summary = description.trim() || name.trim();
  return ["---", `name: ${slug}`, `description: ${summary}`, "---", "", `# ${name.trim()}`, ""].join("\n");
}

export interface SkillInput {
  name: string;
  description: string;
  body: string;
  slug?: string;
}

export type CheckedSkill = { ok: true; skill: Required<SkillInput> } | { ok: false; error: string };

/**
 * The trimmed texts of a skill with its identifier: the given one when
 * valid, else its name's; empty instructions become the template.
 */
export function checkSkillInput(input: SkillInput): CheckedSkill {
  const name = input.name.trim();
  const description = input.description.trim();
  const slug = input.slug && isValidSlug(input.slug) ? input.slug : slugify(name);
  if (!isValidSlug(slug))
    return { ok: false, error: "Il nome deve produrre un identificativo di almeno 2 lettere o numeri." };
  if (name.length < 1 || name.length > 80) return { ok: false, error: "Il nome deve avere tra 1 e 80 caratteri." };
  if (description.length > 2000) return { ok: false, error: "La descrizione può avere al massimo 2000 caratteri." };
  const body = input.body.trim() || skillTemplate(slug, name, description);
  if (body.length > 20000) return { ok: false, error: "Le istruzioni devono avere tra 1 e 20000 caratteri." };
  return { ok: true, skill: { name, description, body, slug } };
}

/** A reference to a skill installed on a computer: a valid identifier and a name of 1 to 80 characters. */
export function checkLocalReference(reference: { slug: string; name: string }): string | null {
  if (!isValidSlug(reference.slug)) return "Identificativo skill non valido.";
  const name = reference.name.trim();
  if (name.length < 1 || name.length > 80) return "Il nome deve avere tra 1 e 80 caratteri.";
  return null;
}

interface DefaultSkill {
  slug: string;
  name: string;
  description: string;
  body: string;
}

function defaultSkill(
  slug: string,
  name: string,
  description: string,
  english: string,
  bullets: string[],
): DefaultSkill {
  const body = ["---", `name: ${slug}`, `description: ${english}`, "---", "", `# ${name}`, "", ...bullets]
    .map((line) => line + "\n")
    .join("");
  return { slug, name, description, body };
}

export const DEFAULT_SKILLS: readonly DefaultSkill[] = [
  defaultSkill(
    "ui-design",
    "UI Design",
    "Analizza requisiti visivi e implementa un’interfaccia coerente e accessibile.",
    "Analyze visual requirements and implement a consistent, accessible interface.",
    [
      "- Segui il design system esistente di Plinthwick (navy, oro, crema).",
      "- Mantieni il comportamento responsive.",
      "- Verifica contrasto, focus e etichette accessibili.",
    ],
  ),
  defaultSkill(
    "react",
    "React",
    "Implementa UI React/TypeScript allineata al codice esistente.",
    "Implement React and TypeScript UI consistent with the current codebase.",
    [
      "- Riutilizza hook, componenti e convenzioni già presenti.",
      "- Evita dipendenze nuove se non necessarie.",
      "- Preferisci componenti piccoli e tipizzati.",
    ],
  ),
  defaultSkill(
    "accessibility",
    "Accessibility",
    "Garantisci tastiera, etichette e stati accessibili.",
    "Ensure keyboard access, labels and accessible states.",
    [
      "- Ogni controllo ha un nome accessibile.",
      "- Non affidarti al solo colore.",
      "- Verifica focus visibile e ordine di tabulazione.",
    ],
  ),
  defaultSkill(
    "testing",
    "Testing",
    "Aggiungi o aggiorna test mirati sul comportamento cambiato.",
    "Add or update tests for the changed behavior.",
    [
      "- Copri il flusso utente, non i dettagli di implementazione.",
      "- Usa gli stessi test già presenti nel progetto.",
    ],
  ),
  defaultSkill(
    "backend",
    "Backend",
    "Lavora su API e permessi server senza indebolire la sicurezza.",
    "Work on APIs and server permissions without weakening security.",
    [
      "- Mantieni i permessi espliciti su ogni risorsa.",
      "- Non esporre secret nel client.",
      "- Preferisci operazioni autenticate per le modifiche sensibili.",
    ],
  ),
  defaultSkill(
    "database",
    "Database",
    "Progetta lo schema del database in modo coerente con Plinthwick.",
    "Design a database schema consistent with Plinthwick.",
    [
      "- Aggiungi le modifiche di schema in modo incrementale.",
      "- Proteggi ogni nuova tabella con regole di accesso.",
      "- Aggiorna i tipi del progetto quando cambia lo schema.",
    ],
  ),
];

/** The default skills whose identifier the account does not have yet. */
export function missingDefaultSkills(slugs: Iterable<string>): DefaultSkill[] {
  const present = new Set(slugs);
  return DEFAULT_SKILLS.filter((skill) => !present.has(skill.slug));
}
