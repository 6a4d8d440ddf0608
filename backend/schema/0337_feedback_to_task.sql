-- Turning feedback into a task, now that tasks exist: a feedback manager
-- files it as a task of a project of the feedback's account, which the
-- manager must be able to write. The task goes through create_task_atomic,
-- so it is numbered, placed on the board and logged like any other.
create or replace function public.convert_feedback_to_task(p_feedback_id uuid, p_project_id uuid) returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  feedback public.user_feedback;
  task public.tasks;
begin
  perform private.require_approved_user();
  if not public.can_manage_feedback() then
    raise exception 'Non hai il permesso di gestire le segnalazioni.' using errcode = '42501';
  end if;
  select * into feedback from public.user_feedback where id = p_feedback_id for update;
  if not found then
    raise exception 'Segnalazione non trovata.' using errcode = 'P0001';
  end if;
  if feedback.task_id is not null then
    raise exception 'Questa segnalazione è già stata convertita in attività.' using errcode = 'P0001';
  end if;
  if private.project_account(p_project_id) is distinct from feedback.account_id then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  task := public.create_task_atomic(feedback.account_id, p_project_id, null,
    jsonb_build_object('name', left(feedback.title, 500),
                       'description', case feedback.kind when 'bug' then 'Segnalazione di errore' else 'Feedback' end
                                      || E'\n\n' || feedback.description));
  update public.user_feedback set task_id = task.id where id = feedback.id;
  return task.id;
end
$$;
