import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

// Built each time a form is made, so the messages follow the current language.

const emailField = () => z.string().trim().email(translate("validation.email"));
const passwordField = () => z.string().min(8, translate("validation.passwordMin"));

export const signInSchema = () => z.object({ email: emailField(), password: passwordField() });

export const recoverySchema = () => z.object({ email: emailField() });

export const newPasswordSchema = () =>
  z
    .object({ password: passwordField(), confirmPassword: z.string() })
    .refine((values) => values.password === values.confirmPassword, {
      message: translate("validation.passwordMismatch"),
      path: ["confirmPassword"],
    });

export const signUpSchema = () =>
  z
    .object({ email: emailField(), password: passwordField(), confirmPassword: z.string() })
    .refine((values) => values.password === values.confirmPassword, {
      message: translate("validation.passwordMismatch"),
      path: ["confirmPassword"],
    });

export type FieldErrors<T> = Partial<Record<keyof T, string>>;

/** The parsed values, or the first message of each invalid field. */
export function validate<T extends Record<string, unknown>>(
  schema: z.ZodType<T>,
  values: Record<string, unknown>,
): { values: T; errors: null } | { values: null; errors: FieldErrors<T> } {
  const parsed = schema.safeParse(values);
  if (parsed.success) return { values: parsed.data, errors: null };
  const errors: FieldErrors<T> = {};
  for (const issue of parsed.error.issues) {
    const field = issue.path[0] as keyof T;
    errors[field] ??= issue.message;
  }
  return { values: null, errors };
}
