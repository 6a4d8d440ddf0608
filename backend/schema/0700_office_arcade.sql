-- Party games at the office's arcade tables. A match belongs to one arcade
-- item (the zone) of one account; the people seated at that item join it.
-- Every rule lives here: whose turn it is, the timers, the scoring and the
-- lobby's time-out. Clients send commands and read snapshots; a command that
-- names an older round or revision than the match's is refused, so a late
-- click never lands on the next question.
--
-- Timers run lazily: every call first plays out the deadlines that have
-- passed, each from the deadline before it, so a match read late is the same
-- match as one read on time. What players must not see (the quiz answers
-- before the reveal, the memory layout, the word being drawn) lives in a
-- private table; the word goes to its drawer alone.

create table public.office_games (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  zone_id text not null check (length(zone_id) between 1 and 64),
  kind text not null check (kind in ('quiz', 'memory', 'words', 'draw')),
  status text not null default 'lobby' check (status in ('lobby', 'playing', 'finished', 'cancelled')),
  host_id uuid not null references auth.users (id) on delete cascade,
  player_ids uuid[] not null check (cardinality(player_ids) between 1 and 4),
  scores integer[] not null,
  turn integer not null default 0,
  round integer not null default 0,
  revision integer not null default 1,
  deadline timestamptz,
  ends_at timestamptz,
  state jsonb not null default '{}' check (jsonb_typeof(state) = 'object'),
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default now()
);
create index office_games_zone_idx on public.office_games (account_id, zone_id, created_at desc);
create unique index office_games_one_open_idx on public.office_games (account_id, zone_id)
  where status in ('lobby', 'playing');

create table private.office_game_secrets (
  game_id uuid primary key references public.office_games (id) on delete cascade,
  data jsonb not null default '{}'
);

-- One row per player of a finished match: the ranking's points.
create table public.office_game_results (
  game_id uuid not null references public.office_games (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  kind text not null check (kind in ('quiz', 'memory', 'words', 'draw')),
  score integer not null,
  rank integer not null check (rank between 1 and 4),
  points integer not null,
  won boolean not null,
  finished_at timestamptz not null default now(),
  primary key (game_id, user_id)
);
create index office_game_results_account_idx on public.office_game_results (account_id, finished_at);

alter table public.office_games enable row level security;
alter table public.office_game_results enable row level security;
create policy office_games_read on public.office_games for select to authenticated
  using (private.is_account_member(account_id));
create policy office_game_results_read on public.office_game_results for select to authenticated
  using (private.is_account_member(account_id));
revoke all on public.office_games, public.office_game_results from anon, authenticated;
grant select on public.office_games, public.office_game_results to authenticated;
grant all on public.office_games, public.office_game_results to service_role;
alter publication supabase_realtime add table public.office_games;

-- Game content, written for this project (see 0701_office_arcade_content.sql).
create table private.office_arcade_words (word text primary key);
create table private.office_arcade_syllables (syllable text primary key);
create table private.office_arcade_draw_words (word text primary key);
create table private.office_arcade_questions (
  id integer primary key,
  category text not null,
  question text not null,
  options text[] not null check (cardinality(options) = 4),
  answer integer not null check (answer between 0 and 3)
);

-- Lower case, accents read as the plain vowel, outer blanks trimmed.
create function private.arcade_fold(p_text text) returns text
language sql immutable
as $$ select translate(lower(btrim(coalesce(p_text, ''))), 'àáâäèéêëìíîïòóôöùúûü', 'aaaaeeeeiiiioooouuuu') $$;

create function private.arcade_refuse(p_code text, p_message text) returns void
language plpgsql
as $$ begin raise exception '%', p_message using errcode = p_code; end $$;

create function private.arcade_player_index(p_game public.office_games, p_user_id uuid) returns integer
language sql immutable
as $$ select array_position(p_game.player_ids, p_user_id) - 1 $$;

create function private.arcade_match_json(p_game public.office_games) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object(
    'id', p_game.id, 'kind', p_game.kind, 'status', p_game.status, 'host_id', p_game.host_id,
    'players', (select coalesce(jsonb_agg(jsonb_build_object('id', p.id, 'name', private.office_person_name(p.id),
                                                             'score', p_game.scores[p.n::int]) order by p.n), '[]')
                from unnest(p_game.player_ids) with ordinality as p (id, n)),
    'turn', p_game.turn, 'round', p_game.round, 'revision', p_game.revision,
    'deadline', p_game.deadline, 'ends_at', p_game.ends_at, 'state', p_game.state)
$$;

create function private.arcade_save(p_game public.office_games) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  saved public.office_games;
begin
  update public.office_games
  set status = p_game.status, host_id = p_game.host_id, player_ids = p_game.player_ids, scores = p_game.scores,
      turn = p_game.turn, round = p_game.round, revision = p_game.revision + 1, deadline = p_game.deadline,
      ends_at = p_game.ends_at, state = p_game.state, updated_at = now()
  where id = p_game.id
  returning * into saved;
  return saved;
end
$$;

create function private.arcade_secret(p_game_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$ select coalesce((select data from private.office_game_secrets where game_id = p_game_id), '{}') $$;

create function private.arcade_set_secret(p_game_id uuid, p_data jsonb) returns void
language sql volatile security definer set search_path = ''
as $$
  insert into private.office_game_secrets (game_id, data) values (p_game_id, p_data)
  on conflict (game_id) do update set data = excluded.data
$$;

create function private.arcade_syllable(p_not text default null) returns text
language sql volatile security definer set search_path = ''
as $$
  select syllable from private.office_arcade_syllables
  where p_not is null or syllable <> p_not order by random() limit 1
$$;

-- The match ends: ranks (equal scores share one), 10/6/3/1 points by rank,
-- results kept for the ranking when at least two played.
create function private.arcade_finish(p_game public.office_games) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
begin
  game.status := 'finished';
  game.deadline := null;
  if cardinality(game.player_ids) >= 2 then
    insert into public.office_game_results (game_id, account_id, user_id, kind, score, rank, points, won)
    select game.id, game.account_id, p.id, game.kind, game.scores[p.n::int], r.rank,
           (array[10, 6, 3, 1])[r.rank], r.rank = 1
    from unnest(game.player_ids) with ordinality as p (id, n)
    cross join lateral (select 1 + count(*)::int as rank from unnest(game.scores) s where s > game.scores[p.n::int]) r
    on conflict do nothing;
  end if;
  return game;
end
$$;

create function private.arcade_add_score(p_game public.office_games, p_index integer, p_points integer)
returns public.office_games
language plpgsql immutable
as $$
declare
  game public.office_games := p_game;
  scores integer[] := p_game.scores;
begin
  scores[p_index + 1] := scores[p_index + 1] + p_points;
  game.scores := scores;
  return game;
end
$$;

-- Quiz: question p_round is asked from p_at.
create function private.arcade_quiz_ask(p_game public.office_games, p_round integer, p_at timestamptz)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  question jsonb := private.arcade_secret(game.id) -> 'questions' -> p_round;
begin
  game.round := p_round;
  game.deadline := p_at + interval '10 seconds';
  game.state := jsonb_build_object('category', question -> 'category', 'question', question -> 'question',
                                   'options', question -> 'options', 'answered', '[]'::jsonb, 'phase', 'answer');
  return game;
end
$$;

-- Quiz: the answers of the round are scored and the right one shown.
create function private.arcade_quiz_reveal(p_game public.office_games, p_at timestamptz) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  secret jsonb := private.arcade_secret(game.id);
  right_answer integer := (secret -> 'questions' -> game.round ->> 'answer')::integer;
  given record;
begin
  for given in
    select key::uuid as user_id, (value ->> 'answer')::integer as answer, (value ->> 'left_ms')::integer as left_ms
    from jsonb_each(coalesce(secret -> 'answers' -> game.round::text, '{}'))
  loop
    if given.answer = right_answer and private.arcade_player_index(game, given.user_id) is not null then
      game := private.arcade_add_score(game, private.arcade_player_index(game, given.user_id),
                                       100 + round(50.0 * greatest(0, least(10000, given.left_ms)) / 10000)::integer);
    end if;
  end loop;
  game.state := game.state || jsonb_build_object('phase', 'reveal', 'answer', right_answer);
  game.deadline := p_at + interval '1250 milliseconds';
  return game;
end
$$;

-- Draw: player p_round draws from p_at.
create function private.arcade_draw_turn(p_game public.office_games, p_round integer, p_at timestamptz)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  word text := private.arcade_secret(game.id) -> 'words' ->> p_round;
begin
  game.round := p_round;
  game.turn := p_round;
  game.deadline := p_at + interval '35 seconds';
  game.state := jsonb_build_object('phase', 'draw', 'strokes', '[]'::jsonb, 'letters', length(word),
                                   'guessed', '[]'::jsonb, 'messages', '[]'::jsonb);
  return game;
end
$$;

create function private.arcade_draw_reveal(p_game public.office_games, p_at timestamptz) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
begin
  game.state := game.state || jsonb_build_object('phase', 'reveal',
    'answer', private.arcade_secret(game.id) -> 'words' ->> game.round);
  game.deadline := p_at + interval '3 seconds';
  return game;
end
$$;

create function private.arcade_next_turn(p_game public.office_games) returns integer
language sql immutable
as $$ select (p_game.turn + 1) % cardinality(p_game.player_ids) $$;

-- The match starts at p_at: its content is drawn and the first move set.
create function private.arcade_start(p_game public.office_games, p_at timestamptz) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  players integer := cardinality(game.player_ids);
begin
  game.status := 'playing';
  game.turn := 0;
  game.round := 0;
  game.scores := array_fill(0, array[players]);
  case game.kind
    when 'quiz' then
      perform private.arcade_set_secret(game.id, jsonb_build_object('answers', '{}'::jsonb, 'questions',
        (select jsonb_agg(jsonb_build_object('category', q.category, 'question', q.question,
                                             'options', to_jsonb(q.options), 'answer', q.answer))
         from (select * from private.office_arcade_questions order by random() limit 8) q)));
      game.ends_at := p_at + interval '90 seconds';
      game := private.arcade_quiz_ask(game, 0, p_at);
    when 'memory' then
      perform private.arcade_set_secret(game.id, jsonb_build_object('cards',
        (select jsonb_agg(s order by random()) from generate_series(0, 7) s, generate_series(1, 2))));
      game.ends_at := p_at + interval '3 minutes';
      game.deadline := p_at + interval '15 seconds';
      game.state := jsonb_build_object('phase', 'answer', 'flipped', '[]'::jsonb, 'matched', '[]'::jsonb);
    when 'words' then
      game.ends_at := p_at + interval '2 minutes';
      game.deadline := p_at + interval '10 seconds';
      game.state := jsonb_build_object('syllable', private.arcade_syllable(), 'used', '[]'::jsonb, 'lastTimeout', null);
    else
      perform private.arcade_set_secret(game.id, jsonb_build_object('words',
        (select jsonb_agg(word) from (select word from private.office_arcade_draw_words
                                      order by random() limit players) w)));
      game.ends_at := p_at + players * interval '38 seconds';
      game := private.arcade_draw_turn(game, 0, p_at);
  end case;
  return game;
end
$$;

-- What happens when the move's deadline passes.
create function private.arcade_timeout(p_game public.office_games) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  at timestamptz := p_game.deadline;
begin
  if game.status = 'lobby' then
    game.status := 'cancelled';
    game.deadline := null;
    return game;
  end if;
  if game.ends_at <= at and not (game.kind = 'quiz' and game.state ->> 'phase' = 'answer') then
    return private.arcade_finish(game);
  end if;
  case game.kind
    when 'quiz' then
      if game.state ->> 'phase' = 'answer' then
        return private.arcade_quiz_reveal(game, at);
      elsif game.round >= 7 then
        return private.arcade_finish(game);
      end if;
      return private.arcade_quiz_ask(game, game.round + 1, at);
    when 'memory' then
      game.turn := private.arcade_next_turn(game);
      game.state := game.state || jsonb_build_object('phase', 'answer', 'flipped', '[]'::jsonb);
      game.deadline := at + interval '15 seconds';
    when 'words' then
      game.state := game.state || jsonb_build_object(
        'lastTimeout', private.office_person_name(game.player_ids[game.turn + 1]),
        'syllable', private.arcade_syllable(game.state ->> 'syllable'));
      game.turn := private.arcade_next_turn(game);
      game.round := game.round + 1;
      game.deadline := at + interval '10 seconds';
    else
      if game.state ->> 'phase' = 'draw' then
        return private.arcade_draw_reveal(game, at);
      elsif game.round + 1 >= cardinality(game.player_ids) then
        return private.arcade_finish(game);
      end if;
      return private.arcade_draw_turn(game, game.round + 1, at);
  end case;
  return game;
end
$$;

-- Plays out every deadline that has passed.
create function private.arcade_catch_up(p_game public.office_games) returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  steps integer := 0;
begin
  while game.status in ('lobby', 'playing') and game.deadline is not null and game.deadline <= now()
        and steps < 500 loop
    game := private.arcade_save(private.arcade_timeout(game));
    steps := steps + 1;
  end loop;
  return game;
end
$$;

create function private.arcade_seated(p_account_id uuid, p_zone_id text, p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.office_room_sessions s
                 where s.account_id = p_account_id and s.user_id = p_user_id and s.zone_id = p_zone_id
                   and private.office_session_open(s))
$$;

create function private.arcade_int(p_payload jsonb, p_key text) returns integer
language sql immutable
as $$
  select case when jsonb_typeof(p_payload -> p_key) = 'number' and (p_payload ->> p_key) ~ '^-?[0-9]{1,9}$'
              then (p_payload ->> p_key)::integer end
$$;

-- Moves that take turns or change the table need the exact revision; moves
-- of the real-time games need the same round (others may have moved meanwhile).
create function private.arcade_check_known(p_game public.office_games, p_action text, p_payload jsonb) returns void
language plpgsql stable
as $$
declare
  known_round integer := private.arcade_int(p_payload, 'round');
  known_revision integer := private.arcade_int(p_payload, 'revision');
begin
  if known_round is null or known_revision is null or known_round <> p_game.round
     or known_revision > p_game.revision
     or (p_action in ('join', 'start', 'flip', 'word') and known_revision <> p_game.revision) then
    perform private.arcade_refuse('OG002', 'La partita è cambiata nel frattempo. Riprova.');
  end if;
end
$$;

create function private.arcade_require_player(p_game public.office_games, p_user_id uuid) returns integer
language plpgsql stable
as $$
declare
  place integer := private.arcade_player_index(p_game, p_user_id);
begin
  if place is null then
    perform private.arcade_refuse('OG003', 'Non partecipi a questa partita.');
  end if;
  if p_game.status <> 'playing' then
    perform private.arcade_refuse('OG004', 'La partita non è in corso.');
  end if;
  return place;
end
$$;

create function private.arcade_require_turn(p_game public.office_games, p_user_id uuid) returns void
language plpgsql stable
as $$
begin
  if private.arcade_require_player(p_game, p_user_id) <> p_game.turn then
    perform private.arcade_refuse('OG005', 'Non è il tuo turno.');
  end if;
end
$$;

create function private.arcade_flip(p_game public.office_games, p_caller uuid, p_payload jsonb)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  card integer := private.arcade_int(p_payload, 'card');
  symbol integer;
  flipped jsonb;
begin
  perform private.arcade_require_turn(game, p_caller);
  if game.state ->> 'phase' <> 'answer' then
    perform private.arcade_refuse('OG006', 'Aspetta che le carte tornino coperte.');
  end if;
  if card is null or card not between 0 and 15
     or exists (select 1 from jsonb_array_elements(game.state -> 'matched') m where (m ->> 'index')::int = card)
     or exists (select 1 from jsonb_array_elements(game.state -> 'flipped') f where (f ->> 'index')::int = card) then
    perform private.arcade_refuse('OG007', 'Questa carta non si può girare.');
  end if;
  symbol := (private.arcade_secret(game.id) -> 'cards' ->> card)::integer;
  flipped := (game.state -> 'flipped') || jsonb_build_array(jsonb_build_object('index', card, 'symbol', symbol));
  if jsonb_array_length(flipped) < 2 then
    game.state := game.state || jsonb_build_object('flipped', flipped);
  elsif (flipped -> 0 ->> 'symbol')::int = symbol then
    game := private.arcade_add_score(game, game.turn, 10);
    game.state := game.state || jsonb_build_object('flipped', '[]'::jsonb, 'matched', (game.state -> 'matched') || flipped);
    game.deadline := now() + interval '15 seconds';
    if jsonb_array_length(game.state -> 'matched') >= 16 then
      return private.arcade_finish(game);
    end if;
  else
    game.state := game.state || jsonb_build_object('flipped', flipped, 'phase', 'reveal');
    game.deadline := now() + interval '1200 milliseconds';
  end if;
  return game;
end
$$;

create function private.arcade_answer(p_game public.office_games, p_caller uuid, p_payload jsonb)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  answer integer := private.arcade_int(p_payload, 'answer');
  secret jsonb := private.arcade_secret(game.id);
begin
  perform private.arcade_require_player(game, p_caller);
  if game.kind <> 'quiz' or game.state ->> 'phase' <> 'answer' then
    perform private.arcade_refuse('OG006', 'Non si può rispondere adesso.');
  end if;
  if answer is null or answer not between 0 and 3 then
    perform private.arcade_refuse('OG008', 'Risposta non valida.');
  end if;
  if (game.state -> 'answered') ? p_caller::text then
    perform private.arcade_refuse('OG009', 'Hai già risposto a questa domanda.');
  end if;
  secret := jsonb_set(secret, array['answers', game.round::text],
    coalesce(secret -> 'answers' -> game.round::text, '{}') || jsonb_build_object(p_caller::text,
      jsonb_build_object('answer', answer,
                         'left_ms', greatest(0, (extract(epoch from game.deadline - now()) * 1000)::integer))));
  perform private.arcade_set_secret(game.id, secret);
  game.state := game.state || jsonb_build_object('answered', (game.state -> 'answered') || to_jsonb(p_caller::text));
  if jsonb_array_length(game.state -> 'answered') >= cardinality(game.player_ids) then
    return private.arcade_quiz_reveal(game, now());
  end if;
  return game;
end
$$;

create function private.arcade_word(p_game public.office_games, p_caller uuid, p_payload jsonb)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  given text := p_payload ->> 'word';
  folded text := private.arcade_fold(p_payload ->> 'word');
begin
  perform private.arcade_require_turn(game, p_caller);
  if game.kind <> 'words' then
    perform private.arcade_refuse('OG006', 'Non si può scrivere una parola adesso.');
  end if;
  if jsonb_typeof(p_payload -> 'word') <> 'string' or length(given) > 32 or folded !~ '^[a-z]{3,32}$' then
    perform private.arcade_refuse('OG010', 'Scrivi una parola di almeno 3 lettere, senza spazi né numeri.');
  end if;
  if position(game.state ->> 'syllable' in folded) = 0 then
    perform private.arcade_refuse('OG011', 'La parola non contiene la sillaba.');
  end if;
  if (game.state -> 'used') ? folded then
    perform private.arcade_refuse('OG012', 'Questa parola è già stata usata.');
  end if;
  if not exists (select 1 from private.office_arcade_words where word = folded) then
    perform private.arcade_refuse('OG013', 'Parola non trovata nel vocabolario del gioco.');
  end if;
  game := private.arcade_add_score(game, game.turn, 10);
  game.state := game.state || jsonb_build_object('used', (game.state -> 'used') || to_jsonb(folded),
    'syllable', private.arcade_syllable(game.state ->> 'syllable'), 'lastTimeout', null);
  game.turn := private.arcade_next_turn(game);
  game.round := game.round + 1;
  game.deadline := least(now() + interval '10 seconds', game.ends_at);
  return game;
end
$$;

create function private.arcade_guess(p_game public.office_games, p_caller uuid, p_payload jsonb)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  player integer := private.arcade_require_player(p_game, p_caller);
  guess text := btrim(coalesce(p_payload ->> 'guess', ''));
  correct boolean;
  messages jsonb;
begin
  if game.kind <> 'draw' or game.state ->> 'phase' <> 'draw' then
    perform private.arcade_refuse('OG006', 'Non si può indovinare adesso.');
  end if;
  if player = game.turn then
    perform private.arcade_refuse('OG014', 'Chi disegna non indovina.');
  end if;
  if (game.state -> 'guessed') ? p_caller::text then
    perform private.arcade_refuse('OG009', 'Hai già indovinato.');
  end if;
  if jsonb_typeof(p_payload -> 'guess') <> 'string' or guess = '' or length(guess) > 40 then
    perform private.arcade_refuse('OG008', 'Scrivi una risposta di al massimo 40 caratteri.');
  end if;
  correct := private.arcade_fold(guess) = private.arcade_fold(private.arcade_secret(game.id) -> 'words' ->> game.round);
  messages := (game.state -> 'messages') || jsonb_build_array(jsonb_build_object(
    'name', private.office_person_name(p_caller), 'text', case when correct then null else guess end,
    'correct', correct));
  if jsonb_array_length(messages) > 30 then
    messages := messages - 0;
  end if;
  game.state := game.state || jsonb_build_object('messages', messages);
  if correct then
    game := private.arcade_add_score(private.arcade_add_score(game, player, 100), game.turn, 50);
    game.state := game.state || jsonb_build_object('guessed', (game.state -> 'guessed') || to_jsonb(p_caller::text));
    if jsonb_array_length(game.state -> 'guessed') >= cardinality(game.player_ids) - 1 then
      return private.arcade_draw_reveal(game, now());
    end if;
  end if;
  return game;
end
$$;

-- A stroke must be in the board's palette and widths, of 1 to 100 points
-- inside the board; a board holds at most 400 strokes.
create function private.arcade_stroke(p_game public.office_games, p_caller uuid, p_action text, p_payload jsonb)
returns public.office_games
language plpgsql volatile security definer set search_path = ''
as $$
declare
  game public.office_games := p_game;
  stroke jsonb := p_payload -> 'stroke';
  kept jsonb;
begin
  perform private.arcade_require_turn(game, p_caller);
  if game.kind <> 'draw' or game.state ->> 'phase' <> 'draw' then
    perform private.arcade_refuse('OG006', 'Non si può disegnare adesso.');
  end if;
  if p_action = 'clear' then
    game.state := game.state || jsonb_build_object('strokes', '[]'::jsonb);
    return game;
  end if;
  if jsonb_typeof(stroke) <> 'object'
     or coalesce(stroke ->> 'color', '') not in ('#243047', '#ef476f', '#f7b32b', '#06a77d', '#3976e8', '#ffffff')
     or jsonb_typeof(stroke -> 'width') <> 'number' or (stroke ->> 'width') not in ('3', '7', '14')
     or jsonb_typeof(stroke -> 'points') <> 'array' or jsonb_array_length(stroke -> 'points') not between 1 and 100
     or exists (select 1 from jsonb_array_elements(stroke -> 'points') p
                where jsonb_typeof(p) <> 'array' or jsonb_array_length(p) <> 2
                   or jsonb_typeof(p -> 0) <> 'number' or jsonb_typeof(p -> 1) <> 'number'
                   or (p ->> 0)::numeric not between 0 and 1 or (p ->> 1)::numeric not between 0 and 1) then
    perform private.arcade_refuse('OG015', 'Tratto non valido.');
  end if;
  if jsonb_array_length(game.state -> 'strokes') >= 400 then
    perform private.arcade_refuse('OG016', 'La lavagna è piena: puliscila per continuare.');
  end if;
  select jsonb_agg(jsonb_build_array(round((p ->> 0)::numeric, 5), round((p ->> 1)::numeric, 5)) order by n)
  into kept from jsonb_array_elements(stroke -> 'points') with ordinality as e (p, n);
  game.state := game.state || jsonb_build_object('strokes', (game.state -> 'strokes') || jsonb_build_array(
    jsonb_build_object('color', stroke ->> 'color', 'width', (stroke ->> 'width')::integer, 'points', kept)));
  return game;
end
$$;

create function private.arcade_snapshot(p_game public.office_games, p_caller uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object(
    'match', case when p_game.id is null then null else private.arcade_match_json(p_game) end,
    'server_now', now(),
    'secret_word', case when p_game.kind = 'draw' and p_game.status = 'playing' and p_game.state ->> 'phase' = 'draw'
                             and p_game.player_ids[p_game.turn + 1] = p_caller
                        then private.arcade_secret(p_game.id) -> 'words' ->> p_game.round end)
$$;

create function public.office_arcade(p_account_id uuid, p_zone_id text, p_action text, p_match_id uuid,
                                     p_payload jsonb)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  payload jsonb := coalesce(p_payload, '{}');
  game public.office_games;
  game_kind text;
begin
  if p_zone_id is null or length(p_zone_id) not between 1 and 64 then
    perform private.arcade_refuse('22023', 'Dati non validi: p_zone_id.');
  end if;
  if p_action is null or p_action not in ('sync', 'create', 'join', 'start', 'leave', 'flip', 'answer', 'word',
                                          'guess', 'stroke', 'clear') then
    perform private.arcade_refuse('22023', 'Dati non validi: p_action.');
  end if;
  if jsonb_typeof(payload) <> 'object' then
    perform private.arcade_refuse('22023', 'Dati non validi: p_payload.');
  end if;
  perform pg_advisory_xact_lock(hashtext('office-arcade:' || p_account_id::text || ':' || p_zone_id));
  select * into game from public.office_games
  where account_id = p_account_id and zone_id = p_zone_id and status in ('lobby', 'playing') for update;
  if game.id is null and p_match_id is not null then
    select * into game from public.office_games
    where id = p_match_id and account_id = p_account_id and zone_id = p_zone_id;
  end if;
  if game.id is not null then
    game := private.arcade_catch_up(game);
  end if;
  if p_action = 'sync' then
    return private.arcade_snapshot(game, caller);
  end if;

  if p_action = 'create' then
    game_kind := payload ->> 'kind';
    if game_kind is null or game_kind not in ('quiz', 'memory', 'words', 'draw') then
      perform private.arcade_refuse('22023', 'Dati non validi: gioco.');
    end if;
    if game.status in ('lobby', 'playing') then
      perform private.arcade_refuse('OG001', 'A questo tavolo c’è già una partita.');
    end if;
    if not private.arcade_seated(p_account_id, p_zone_id, caller) then
      perform private.arcade_refuse('OG017', 'Siediti al tavolo da gioco per giocare.');
    end if;
    insert into public.office_games (account_id, zone_id, kind, host_id, player_ids, scores, deadline)
    values (p_account_id, p_zone_id, game_kind, caller, array[caller], array[0], now() + interval '10 minutes')
    returning * into game;
    return private.arcade_snapshot(game, caller);
  end if;

  if game.id is null or (p_match_id is not null and p_match_id <> game.id) then
    perform private.arcade_refuse('OG002', 'La partita è cambiata nel frattempo. Riprova.');
  end if;
  perform private.arcade_check_known(game, p_action, payload);
  case p_action
    when 'join' then
      if game.status <> 'lobby' then
        perform private.arcade_refuse('OG004', 'La partita è già iniziata.');
      end if;
      if caller = any (game.player_ids) then
        return private.arcade_snapshot(game, caller);
      end if;
      if cardinality(game.player_ids) >= 4 then
        perform private.arcade_refuse('OG018', 'Tavolo completo.');
      end if;
      if not private.arcade_seated(p_account_id, p_zone_id, caller) then
        perform private.arcade_refuse('OG017', 'Siediti al tavolo da gioco per giocare.');
      end if;
      game.player_ids := game.player_ids || caller;
      game.scores := game.scores || 0;
    when 'start' then
      if game.status <> 'lobby' or game.host_id <> caller then
        perform private.arcade_refuse('OG019', 'Solo l’host può far partire la sfida.');
      end if;
      if cardinality(game.player_ids) < 2 then
        perform private.arcade_refuse('OG020', 'Servono almeno due giocatori.');
      end if;
      game := private.arcade_start(game, now());
    when 'leave' then
      if not caller = any (game.player_ids) or game.status not in ('lobby', 'playing') then
        return private.arcade_snapshot(game, caller);
      end if;
      if game.status = 'playing' or cardinality(game.player_ids) = 1 then
        game.status := 'cancelled';
        game.deadline := null;
      else
        game.scores := game.scores[1:array_position(game.player_ids, caller) - 1]
                       || game.scores[array_position(game.player_ids, caller) + 1:];
        game.player_ids := array_remove(game.player_ids, caller);
        if game.host_id = caller then
          game.host_id := game.player_ids[1];
        end if;
      end if;
    when 'flip' then
      if game.kind <> 'memory' then
        perform private.arcade_refuse('OG006', 'Mossa non prevista da questo gioco.');
      end if;
      game := private.arcade_flip(game, caller, payload);
    when 'answer' then
      game := private.arcade_answer(game, caller, payload);
    when 'word' then
      game := private.arcade_word(game, caller, payload);
    when 'guess' then
      game := private.arcade_guess(game, caller, payload);
    else
      game := private.arcade_stroke(game, caller, p_action, payload);
  end case;
  return private.arcade_snapshot(private.arcade_save(game), caller);
end
$$;

-- The ranking of the account: all time, or the current week from Monday,
-- Italian time; for one game or all.
create function public.office_arcade_leaderboard(p_account_id uuid, p_kind text, p_weekly boolean) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  since timestamptz;
begin
  perform private.require_account_member(p_account_id);
  if p_kind is not null and p_kind not in ('quiz', 'memory', 'words', 'draw') then
    perform private.arcade_refuse('22023', 'Dati non validi: gioco.');
  end if;
  if coalesce(p_weekly, false) then
    since := date_trunc('week', now() at time zone 'Europe/Rome') at time zone 'Europe/Rome';
  end if;
  return (
    select coalesce(jsonb_agg(jsonb_build_object('user_id', r.user_id, 'name', private.office_person_name(r.user_id),
                                                 'points', r.points, 'wins', r.wins, 'played', r.played, 'best', r.best)
                              order by r.points desc, r.wins desc, r.user_id), '[]')
    from (select user_id, sum(points)::int as points, count(*) filter (where won)::int as wins,
                 count(*)::int as played, max(score) as best
          from public.office_game_results
          where account_id = p_account_id and (p_kind is null or kind = p_kind)
            and (since is null or finished_at >= since)
          group by user_id) r);
end
$$;

select private.open_to_members('office_arcade(uuid, text, text, uuid, jsonb)',
                               'office_arcade_leaderboard(uuid, text, boolean)');
