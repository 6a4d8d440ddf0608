// A turn that asks for its structured answer to be checked (input.outputSchema,
// a JSON Schema, with checkOutputSchema) ends only with an answer that is
// JSON and satisfies it; anything
// else fails the turn with a stable code and a text naming the first place
// where the answer is wrong. The schemas are the ones the web UI derives
// from its own rules, so the checked keywords are those such schemas use.

export const INVALID_ANSWER = 'invalid-answer';
const MAX_DEPTH = 64;

export class StructuredAnswerError extends Error {
  constructor(detail) {
    super(`La risposta dell’agente non rispetta il formato richiesto: ${detail}`);
    this.code = INVALID_ANSWER;
  }
}

const FENCED = /^```(?:json)?\s*\n([\s\S]*?)\n?```$/i;

/**
 * The answer as the caller reads it: the JSON text, a surrounding code
 * fence removed; thrown when it is not JSON or breaks the schema.
 * @param {string} text
 * @param {object} schema
 */
export function structuredAnswer(text, schema) {
  const trimmed = String(text ?? '').trim();
  const json = FENCED.exec(trimmed)?.[1].trim() ?? trimmed;
  let value;
  try {
    value = JSON.parse(json);
  } catch {
    throw new StructuredAnswerError('non è un JSON valido.');
  }
  const problem = schemaProblem(value, schema, '', schema, 0);
  if (problem) throw new StructuredAnswerError(problem);
  return json;
}

function typeOf(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (Number.isInteger(value)) return 'integer';
  return typeof value;
}

function matchesType(value, type) {
  const actual = typeOf(value);
  return actual === type || (type === 'number' && actual === 'integer');
}

const where = (path) => path || 'la risposta';

function resolveRef(schema, root) {
  if (typeof schema?.$ref !== 'string' || !schema.$ref.startsWith('#')) return schema;
  return schema.$ref
    .slice(1)
    .split('/')
    .filter(Boolean)
    .reduce((node, part) => node?.[part.replace(/~1/g, '/').replace(/~0/g, '~')], root);
}

/** The first way the value breaks the schema, or null. */
export function schemaProblem(value, rawSchema, path, root = rawSchema, depth = 0) {
  if (depth > MAX_DEPTH) return `${where(path)}: schema troppo profondo.`;
  const schema = resolveRef(rawSchema, root);
  if (schema === true || schema === undefined || schema === null) return null;
  if (schema === false) return `${where(path)}: valore non ammesso.`;
  const next = (child, childSchema, childPath) => schemaProblem(child, childSchema, childPath, root, depth + 1);
  const types = schema.type === undefined ? null : [schema.type].flat();
  if (types && !types.some((type) => matchesType(value, type))) {
    return `${where(path)}: atteso ${types.join(' o ')}.`;
  }
  if ('const' in schema && JSON.stringify(value) !== JSON.stringify(schema.const)) {
    return `${where(path)}: atteso ${JSON.stringify(schema.const)}.`;
  }
  if (Array.isArray(schema.enum) && !schema.enum.some((item) => JSON.stringify(item) === JSON.stringify(value))) {
    return `${where(path)}: valore non tra quelli ammessi.`;
  }
  for (const part of schema.allOf ?? []) {
    const problem = next(value, part, path);
    if (problem) return problem;
  }
  for (const key of ['anyOf', 'oneOf']) {
    if (!Array.isArray(schema[key])) continue;
    const problems = schema[key].map((part) => next(value, part, path));
    const passing = problems.filter((problem) => problem === null).length;
    if (passing === 0) return problems[0];
    if (key === 'oneOf' && passing > 1) return `${where(path)}: corrisponde a più forme.`;
  }
  if (typeof value === 'string') return stringProblem(value, schema, path);
  if (typeof value === 'number') return numberProblem(value, schema, path);
  if (Array.isArray(value)) return arrayProblem(value, schema, path, next);
  if (value && typeof value === 'object') return objectProblem(value, schema, path, next);
  return null;
}

function stringProblem(value, schema, path) {
  const length = [...value].length;
  if (Number.isFinite(schema.minLength) && length < schema.minLength) return `${where(path)}: testo troppo corto.`;
  if (Number.isFinite(schema.maxLength) && length > schema.maxLength) return `${where(path)}: testo troppo lungo.`;
  if (typeof schema.pattern === 'string') {
    let pattern;
    try {
      pattern = new RegExp(schema.pattern, 'u');
    } catch {
      return null;
    }
    if (!pattern.test(value)) return `${where(path)}: formato non valido.`;
  }
  return null;
}

function numberProblem(value, schema, path) {
  if (Number.isFinite(schema.minimum) && value < schema.minimum) return `${where(path)}: valore troppo piccolo.`;
  if (Number.isFinite(schema.maximum) && value > schema.maximum) return `${where(path)}: valore troppo grande.`;
  if (Number.isFinite(schema.exclusiveMinimum) && value <= schema.exclusiveMinimum)
    return `${where(path)}: valore troppo piccolo.`;
  if (Number.isFinite(schema.exclusiveMaximum) && value >= schema.exclusiveMaximum)
    return `${where(path)}: valore troppo grande.`;
  return null;
}

function arrayProblem(value, schema, path, next) {
  if (Number.isFinite(schema.minItems) && value.length < schema.minItems)
    return `${where(path)}: troppo pochi elementi.`;
  if (Number.isFinite(schema.maxItems) && value.length > schema.maxItems) return `${where(path)}: troppi elementi.`;
  const prefix = Array.isArray(schema.prefixItems) ? schema.prefixItems : [];
  for (const [index, item] of value.entries()) {
    const itemSchema = index < prefix.length ? prefix[index] : schema.items;
    const problem = next(item, itemSchema, `${path}[${index}]`);
    if (problem) return problem;
  }
  return null;
}

function objectProblem(value, schema, path, next) {
  const properties = schema.properties && typeof schema.properties === 'object' ? schema.properties : {};
  const childPath = (key) => (path ? `${path}.${key}` : key);
  for (const key of Array.isArray(schema.required) ? schema.required : []) {
    if (!Object.hasOwn(value, key)) return `${childPath(key)}: mancante.`;
  }
  for (const [key, child] of Object.entries(value)) {
    const known = Object.hasOwn(properties, key);
    if (!known && schema.additionalProperties === false) return `${childPath(key)}: campo non previsto.`;
    const childSchema = known
      ? properties[key]
      : typeof schema.additionalProperties === 'object'
        ? schema.additionalProperties
        : undefined;
    const problem = next(child, childSchema, childPath(key));
    if (problem) return problem;
  }
  return null;
}
