-- Persona task proposals name their people and agents as lists of ids,
-- handed to the task procedures as id arrays; skill lists are read the same
-- way.

-- The distinct ids of a JSON list of id texts ('{}' for null); anything
-- else is refused with the caller's text and code.
create function private.uuid_list(p_list jsonb, p_message text, p_code text) returns uuid[]
language plpgsql immutable
as $$
begin
  if p_list is null or jsonb_typeof(p_list) = 'null' then
    return '{}';
  end if;
  if jsonb_typeof(p_list) <> 'array'
     or exists (select 1 from jsonb_array_elements(p_list) e
                where jsonb_typeof(e) <> 'string'
                   or (e #>> '{}') !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$') then
    raise exception using message = p_message, errcode = p_code;
  end if;
  return (select coalesce(array_agg(distinct (e #>> '{}')::uuid), '{}') from jsonb_array_elements(p_list) e);
end
$$;

-- The distinct skill ids of a draft's list; each must be a skill of the account.
create or replace function private.account_skill_ids(p_account_id uuid, p_skill_ids jsonb) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
declare
  ids uuid[] := private.uuid_list(p_skill_ids, 'Elenco delle skill non valido.', 'AG005');
begin
  if exists (select 1 from unnest(ids) as wanted(id)
             where not exists (select 1 from public.skills s
                               where s.id = wanted.id and s.account_id = p_account_id)) then
    raise exception using message = 'Skill non trovata in questo account.', errcode = 'AG005';
  end if;
  return ids;
end
$$;

-- Applies the task proposal at p_action_index of one of the caller's persona
-- messages: creates the task and, when the proposal delegates it, an
-- approved action for the autonomy runner. Applying it twice does nothing
-- more: the stored result is the proof that it was applied.
create or replace function public.office_brain_apply_task_proposal(p_message_id uuid, p_action_index integer) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  message public.office_brain_messages;
  proposal jsonb;
  project uuid;
  created jsonb;
begin
  select * into message from public.office_brain_messages
  where id = p_message_id and user_id = caller and role = 'assistant';
  if not found or not private.is_account_member(message.account_id) then
    raise exception using message = 'Messaggio non trovato.', errcode = 'AG010';
  end if;
  proposal := message.actions -> p_action_index;
  if p_action_index is null or p_action_index < 0 or jsonb_typeof(proposal) is distinct from 'object'
     or proposal ->> 'type' is distinct from 'create_task' then
    raise exception using message = 'Proposta di task non trovata.', errcode = 'AG010';
  end if;
  -- One application per proposal; a second caller waits here for the first.
  insert into public.office_brain_action_results (message_id, action_index, result)
  values (p_message_id, p_action_index, '{"status": "applying"}')
  on conflict do nothing;
  if not found then
    return;
  end if;

  project := nullif(proposal ->> 'projectId', '')::uuid;
  if project is null or (private.require_project(project, 'write')).account_id <> message.account_id then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  created := to_jsonb(public.create_task_atomic(
    p_account_id => message.account_id, p_project_id => project, p_task_id => null,
    p_task_data => coalesce(proposal -> 'task', '{}'), p_dependencies => '[]'::jsonb,
    p_assignee_ids => private.uuid_list(proposal -> 'assigneeIds', 'Proposta di task non valida.', 'AG018'),
    p_agent_ids => private.uuid_list(proposal -> 'agentIds', 'Proposta di task non valida.', 'AG018')));
  if coalesce(btrim(proposal ->> 'instruction'), '') <> '' then
    insert into public.office_autonomy_actions
      (account_id, user_id, message_id, project_id, status, approved, execution, action)
    values (message.account_id, caller, p_message_id, project, 'ready', true, 'created_task',
            jsonb_build_object('type', 'delegate', 'taskId', created ->> 'id',
                               'instruction', btrim(proposal ->> 'instruction')));
  end if;
  update public.office_brain_action_results
  set result = jsonb_build_object('status', 'applied', 'task_id', created ->> 'id')
  where message_id = p_message_id and action_index = p_action_index;
end
$$;

revoke execute on all functions in schema private from public;
