export type SchemaOption = { const: unknown; title?: string };

export type SchemaField = {
  type?: string;
  title?: string;
  description?: string;
  default?: unknown;
  enum?: unknown[];
  enumNames?: string[];
  oneOf?: SchemaOption[];
  anyOf?: SchemaOption[];
  items?: { enum?: unknown[]; anyOf?: SchemaOption[] };
  format?: string;
  minimum?: number;
  maximum?: number;
  minLength?: number;
  maxLength?: number;
};

export type RequestSchema = { properties?: Record<string, SchemaField>; required?: string[] };

export type RequestQuestion = {
  id: string;
  question: string;
  options?: Array<{ label: string; description?: string }>;
  isOther?: boolean;
  isSecret?: boolean;
};

export type AgentRequest = {
  kind?: string;
  prompt?: string;
  detail?: unknown;
  params?: {
    serverName?: string;
    message?: string;
    reason?: string;
    description?: string;
    command?: string;
    cwd?: string;
    grantRoot?: string;
    permissions?: unknown;
    mode?: string;
    url?: string;
    requestedSchema?: RequestSchema;
    questions?: RequestQuestion[];
  };
};

const FORM_MODES = ["form", "openai/form", "openaiForm", "url"];
const FIELD_TYPES = ["string", "number", "integer", "boolean", "array"];

export function isWebAddress(url: unknown): url is string {
  return typeof url === "string" && /^https?:\/\//i.test(url);
}

/** A server's form or link this dialog cannot show: it can only be declined or cancelled. */
export function isUnsupportedRequest(request: AgentRequest): boolean {
  if (request.kind !== "mcp") return false;
  const { mode, url, requestedSchema } = request.params ?? {};
  if (!mode || !FORM_MODES.includes(mode)) return true;
  if (mode === "url" && !isWebAddress(url)) return true;
  return Object.values(requestedSchema?.properties ?? {}).some(
    (field) =>
      !FIELD_TYPES.includes(field.type ?? "") || (field.type === "array" && !field.items?.enum && !field.items?.anyOf),
  );
}

/** Every property whose default is neither null nor absent starts with it. */
export function initialValues(schema: RequestSchema | undefined): Record<string, unknown> {
  const values: Record<string, unknown> = {};
  for (const [name, field] of Object.entries(schema?.properties ?? {})) {
    if (field.default !== null && field.default !== undefined) values[name] = field.default;
  }
  return values;
}

/** The values to send: entries left empty are omitted. */
export function answerContent(values: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(values).filter(([, value]) => value !== ""));
}

/** The choices of a field with options: oneOf, else anyOf, else enum (titled by enumNames). */
export function fieldOptions(field: SchemaField): SchemaOption[] | null {
  if (field.oneOf) return field.oneOf;
  if (field.anyOf) return field.anyOf;
  if (field.enum) return field.enum.map((value, index) => ({ const: value, title: field.enumNames?.[index] }));
  return null;
}

export function requestDescription(request: AgentRequest): string | null {
  const params = request.params ?? {};
  return [params.message, params.reason, params.description].find((text) => !!text) ?? null;
}

/** The typed value of a text input: a number for numeric types, the empty text when empty. */
export function inputValue(field: SchemaField, text: string): unknown {
  if (text === "") return "";
  return field.type === "integer" || field.type === "number" ? Number(text) : text;
}
