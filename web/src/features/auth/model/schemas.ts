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
