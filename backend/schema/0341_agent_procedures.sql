-- Remote procedures of agents: creating an agent with its skills, changing
-- an agent and its skills in one transaction, and the persona member.

-- Capability profiles ------------------------------------------------------------

create function private.capability_parameters() returns text[]
language sql immutable
as $$
  select array['innovation', 'technical_depth', 'precision', 'creativity', 'standards_compliance',
               'autonomy', 'risk_tolerance', 'self_criticism', 'collaboration']
$$;

-- The stored form of a capability profile (null stays null); refuses what
-- the agent editor would refuse, with the same texts.
create function private.normalize_capability_profile(p_profile jsonb) returns jsonb
language plpgsql immutable
as $$
declare
  required text[] := private.capability_parameters();
  allowed text[] := array['version', 'token_efficiency', 'fast_mode'] || private.capability_parameters();
  parameter text;
  value jsonb;
  result jsonb := '{"version": 1}';
begin
  if p_profile is null or jsonb_typeof(p_profile) = 'null' then
    return null;
  end if;
  if jsonb_typeof(p_profile) <> 'object' or p_profile -> 'version' is distinct from '1'::jsonb then
    raise exception using message = 'Capability profile: unsupported version or invalid object', errcode = 'AG003';
  end if;
  if not (p_profile ?& required)
     or exists (select 1 from jsonb_object_keys(p_profile) as k where k <> all (allowed)) then
    raise exception using message = 'Capability profile: nine required parameters and optional token_efficiency, fast_mode', errcode = 'AG003';
  end if;
  if p_profile ? 'fast_mode' then
    if p_profile -> 'fast_mode' not in ('0'::jsonb, '1'::jsonb) then
      raise exception using message = 'Capability profile: fast_mode must be 0 or 1', errcode = 'AG003';
    end if;
    result := result || jsonb_build_object('fast_mode', p_profile -> 'fast_mode');
  end if;
  foreach parameter in array required || array['token_efficiency'] loop
    continue when not p_profile ? parameter;
    value := p_profile -> parameter;
    if jsonb_typeof(value) <> 'number' or value::numeric <> trunc(value::numeric)
       or value::numeric not between 0 and 100 then
      raise exception using message = 'Capability profile: ' || parameter || ' must be an integer between 0 and 100', errcode = 'AG003';
    end if;
    result := result || jsonb_build_object(parameter, value::numeric::integer);
  end loop;
  return result;
end
$$;

create function private.normalize_quality_review(p_value jsonb) returns integer
language plpgsql immutable
as $$
begin
  if p_value is null or jsonb_typeof(p_value) = 'null' then
    return null;
  end if;
  if p_value not in ('0'::jsonb, '1'::jsonb, '2'::jsonb) then
    raise exception using message = 'Invalid agent quality review correction limit', errcode = 'AG004';
  end if;
  return p_value::integer;
end
$$;

-- Skills of an agent --------------------------------------------------------------

-- The distinct skill ids of a draft's list; each must be a skill of the account.
create function private.account_skill_ids(p_account_id uuid, p_skill_ids jsonb) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
declare
  ids uuid[];
begin
  if p_skill_ids is null or jsonb_typeof(p_skill_ids) = 'null' then
    return '{}';
  end if;
  if jsonb_typeof(p_skill_ids) <> 'array'
     or exists (select 1 from jsonb_array_elements(p_skill_ids) e
                where jsonb_typeof(e) <> 'string'
                   or (e #>> '{}') !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$') then
    raise exception using message = 'Elenco delle skill non valido.', errcode = 'AG005';
  end if;
  select coalesce(array_agg(distinct (e #>> '{}')::uuid), '{}') into ids from jsonb_array_elements(p_skill_ids) e;
  if exists (select 1 from unnest(ids) as wanted(id)
             where not exists (select 1 from public.skills s
                               where s.id = wanted.id and s.account_id = p_account_id)) then
    raise exception using message = 'Skill non trovata in questo account.', errcode = 'AG005';
  end if;
  return ids;
end
$$;

-- Replaces the agent's skills; runs inside the caller's transaction, so a
-- refusal leaves the old list as it was.
create function private.write_agent_skills(p_agent_id uuid, p_skill_ids uuid[]) returns void
language sql volatile security definer set search_path = ''
as $$
  delete from public.agent_skills where agent_id = p_agent_id and skill_id <> all (p_skill_ids);
  insert into public.agent_skills (agent_id, skill_id)
  select p_agent_id, id from unnest(p_skill_ids) as id
  on conflict do nothing;
$$;

-- The agent, locked, for a caller holding "agent.write" in its account.
create function private.require_writable_agent(p_agent_id uuid, p_account_id uuid) returns public.agents
language plpgsql volatile security definer set search_path = ''
as $$
declare
  agent public.agents;
begin
  perform private.require_account_member(p_account_id);
  select * into agent from public.agents where id = p_agent_id and account_id = p_account_id for update;
  if not found then
    raise exception using message = 'Agente non trovato', errcode = 'AG001';
  end if;
  if not private.has_account_permission(p_account_id, 'agent.write') then
    raise exception using message = 'Non hai il permesso di modificare gli agenti di questo account.', errcode = '42501';
  end if;
  if agent.is_tobbin then
    raise exception using message = 'Le impostazioni di Tobbin si modificano dalla sua scheda.', errcode = '42501';
  end if;
  return agent;
end
$$;

-- The draft's text field, trimmed; the current value when the key is absent.
create function private.draft_text(p_draft jsonb, p_key text, p_current text) returns text
language sql immutable
as $$
  select case when p_draft ? p_key then btrim(coalesce(p_draft ->> p_key, '')) else p_current end
$$;

create function private.check_agent_name(p_name text) returns text
language plpgsql immutable
as $$
begin
  if coalesce(p_name, '') = '' then
    raise exception using message = 'Il nome dell''agente è obbligatorio.', errcode = 'AG002';
  end if;
  if length(p_name) > 100 then
    raise exception using message = 'Il nome dell''agente può avere al massimo 100 caratteri.', errcode = 'AG002';
  end if;
  return p_name;
end
$$;

create function private.check_agent_description(p_description text) returns text
language plpgsql immutable
as $$
begin
  if length(p_description) > 500 then
    raise exception using message = 'La descrizione dell''agente può avere al massimo 500 caratteri.', errcode = 'AG002';
  end if;
  return p_description;
end
$$;

-- Procedures ------------------------------------------------------------------------

create function public.create_account_agent(p_account_id uuid, p_draft jsonb) returns public.agents
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  draft jsonb := coalesce(p_draft, '{}');
  skill_ids uuid[];
  agent public.agents;
begin
  if not private.has_account_permission(p_account_id, 'agent.create') then
    raise exception using message = 'Non hai il permesso di creare agenti in questo account.', errcode = '42501';
  end if;
  skill_ids := private.account_skill_ids(p_account_id, draft -> 'skillIds');
  insert into public.agents (account_id, name, avatar, description, provider, model,
                             capability_profile, quality_review_max_corrections, created_by)
  values (p_account_id,
          private.check_agent_name(private.draft_text(draft, 'name', '')),
          coalesce(nullif(private.draft_text(draft, 'avatar', ''), ''), 'spark'),
          private.check_agent_description(private.draft_text(draft, 'description', '')),
          private.draft_text(draft, 'provider', ''),
          private.draft_text(draft, 'model', ''),
          private.normalize_capability_profile(draft -> 'capability_profile'),
          private.normalize_quality_review(draft -> 'quality_review_max_corrections'),
          caller)
  returning * into agent;
  perform private.write_agent_skills(agent.id, skill_ids);
  return agent;
end
$$;

-- Changes an agent's fields (the keys present in the draft) and, when the
-- draft carries skillIds, its whole skill list, all in one transaction.
create function public.update_account_agent(p_agent_id uuid, p_account_id uuid, p_draft jsonb)
returns public.agents
language plpgsql volatile security definer set search_path = ''
as $$
declare
  agent public.agents := private.require_writable_agent(p_agent_id, p_account_id);
  draft jsonb := coalesce(p_draft, '{}');
begin
  update public.agents set
    name = private.check_agent_name(private.draft_text(draft, 'name', agent.name)),
    avatar = coalesce(nullif(private.draft_text(draft, 'avatar', agent.avatar), ''), 'spark'),
    description = private.check_agent_description(private.draft_text(draft, 'description', agent.description)),
    provider = private.draft_text(draft, 'provider', agent.provider),
    model = private.draft_text(draft, 'model', agent.model),
    image_provider = private.draft_text(draft, 'image_provider', agent.image_provider),
    image_model = private.draft_text(draft, 'image_model', agent.image_model),
    capability_profile = case when draft ? 'capability_profile'
      then private.normalize_capability_profile(draft -> 'capability_profile') else agent.capability_profile end,
    quality_review_max_corrections = case when draft ? 'quality_review_max_corrections'
      then private.normalize_quality_review(draft -> 'quality_review_max_corrections')
      else agent.quality_review_max_corrections end
  where id = agent.id
  returning * into agent;
  if draft ? 'skillIds' then
    perform private.write_agent_skills(agent.id, private.account_skill_ids(p_account_id, draft -> 'skillIds'));
  end if;
  return agent;
end
$$;

-- Replaces an agent's skills with the distinct ids given; answers the ids now
-- set. All or nothing: an unknown skill leaves the old list.
create function public.replace_agent_skills(p_agent_id uuid, p_skill_ids jsonb) returns uuid[]
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := private.agent_account(p_agent_id);
  ids uuid[];
begin
  if account is null then
    perform private.require_approved_user();
    raise exception using message = 'Agente non trovato', errcode = 'AG001';
  end if;
  perform private.require_writable_agent(p_agent_id, account);
  ids := private.account_skill_ids(account, p_skill_ids);
  perform private.write_agent_skills(p_agent_id, ids);
  return (select coalesce(array_agg(skill_id order by skill_id), '{}')
          from public.agent_skills where agent_id = p_agent_id);
end
$$;

-- The persona member ---------------------------------------------------------------------

-- The account's persona member, created with its defaults the first time.
create function private.tobbin_member(p_account_id uuid) returns public.agents
language plpgsql volatile security definer set search_path = ''
as $$
declare
  agent public.agents;
begin
  insert into public.agents (account_id, name, avatar, is_tobbin)
  values (p_account_id, 'Tobbin', 'spark', true)
  on conflict (account_id) where is_tobbin do nothing;
  select * into agent from public.agents where account_id = p_account_id and is_tobbin;
  return agent;
end
$$;

create function public.get_tobbin_member(p_account_id uuid) returns public.agents
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return private.tobbin_member(p_account_id);
end
$$;

create function public.configure_tobbin_member(
  p_account_id uuid, p_provider text, p_model text, p_description text,
  p_capability_profile jsonb, p_quality_review_max_corrections integer
) returns public.agents
language plpgsql volatile security definer set search_path = ''
as $$
declare
  agent public.agents;
begin
  perform private.require_account_member(p_account_id);
  if not private.has_account_permission(p_account_id, 'agent.write') then
    raise exception using message = 'Non hai il permesso di modificare gli agenti di questo account.', errcode = '42501';
  end if;
  agent := private.tobbin_member(p_account_id);
  update public.agents set
    provider = btrim(coalesce(p_provider, '')),
    model = btrim(coalesce(p_model, '')),
    description = private.check_agent_description(btrim(coalesce(p_description, ''))),
    capability_profile = private.normalize_capability_profile(p_capability_profile),
    quality_review_max_corrections = private.normalize_quality_review(to_jsonb(p_quality_review_max_corrections))
  where id = agent.id
  returning * into agent;
  return agent;
end
$$;

revoke execute on all functions in schema private from public;
select private.open_to_members('create_account_agent(uuid, jsonb)', 'update_account_agent(uuid, uuid, jsonb)',
  'replace_agent_skills(uuid, jsonb)', 'get_tobbin_member(uuid)',
  'configure_tobbin_member(uuid, text, text, text, jsonb, integer)');
