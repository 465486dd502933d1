#!/usr/bin/env node
// Local voice test server. Speaks the room signalling on "/rtc" (join, offer/answer,
// trickle, add-track and track-published, participant updates, mute, leave, ping) and
// forwards RTP between the participants of a room; speaker updates come from the
// audio-level header extension of each published audio track.
//
//   server.js [--host 127.0.0.1] [--port 7880] [--ice-host ADDRESS] [--exit-with-stdin]
//             [--webhook URL]
// --ice-host keeps media on one address (the test network); without it media uses the
// machine's own interface addresses, since no WebRTC engine here offers loopback ones.
// --webhook (or OSTRIM_VOICE_WEBHOOK_URL) is told of each participant who has left ("participant_left"),
// in a POST signed as a media server signs its webhooks: a JWT of the key pair in
// Authorization carrying the body's SHA-256. A connection that ended without a leave has left
// only once its identity has not come back within RESUME_WINDOW_MS (an engine that lost its
// media path closes the old session before it opens the new one); one that stops pinging for
// the ping timeout it was told is put out and has left at once, unless a resume opened it (its
// engine gives such a session up, with a leave or in silence, and joins afresh: that too waits
// for the window). A join of an identity already
// in the room (not a resume) puts the older session out with a leave that forbids reconnecting.
// POST /twirp/livekit.RoomService/RemoveParticipant {"room", "identity"}, with a token that
// grants roomAdmin for that room, puts a participant out; the tokens it was handed before
// then no longer let it in.
//   OSTRIM_VOICE_API_KEY, OSTRIM_VOICE_API_SECRET: the key pair the room tokens are signed with.
//
// Prints "voiceserver listening on ws://HOST:PORT" once it accepts connections. It never
// logs tokens.
'use strict';

const http = require('http');
const crypto = require('crypto');
const { WebSocketServer } = require('ws');
const { TokenVerifier } = require('livekit-server-sdk');
const lk = require('@livekit/protocol');
const werift = require('werift');

function parseArgs(argv) {
  const args = { host: '127.0.0.1', port: 7880, iceHost: null, exitWithStdin: false,
    webhook: process.env.OSTRIM_VOICE_WEBHOOK_URL || null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--host') args.host = argv[++i];
    else if (argv[i] === '--port') args.port = Number(argv[++i]);
    else if (argv[i] === '--ice-host') args.iceHost = argv[++i];
    else if (argv[i] === '--exit-with-stdin') args.exitWithStdin = true;
    else if (argv[i] === '--webhook') args.webhook = argv[++i];
    else throw new Error('unknown argument ' + argv[i]);
  }
  return args;
}

const AUDIO_LEVEL_URI = 'urn:ietf:params:rtp-hdrext:ssrc-audio-level';
const SPEAKER_INTERVAL_MS = 200;
const SPEAKER_WINDOW_MS = 500;
const SPEAKING_DBOV = 55; // louder than -55 dBov on average counts as speaking
const LAYER_PREFERENCE = ['f', 'h', 'q'];
const PING_INTERVAL_S = 5;
const PING_TIMEOUT_S = 15;
const RESUME_WINDOW_MS = 10000;
const REMB_INTERVAL_MS = 500;
const PUBLISHER_BANDWIDTH_BPS = 30_000_000;

const newSid = (prefix) => prefix + crypto.randomBytes(6).toString('hex');
const base64Url = (buffer) => Buffer.from(buffer).toString('base64url');

// An HS256 token of the server's key pair, as a media server signs what it sends.
function signedToken(apiKey, apiSecret, claims) {
  const now = Math.floor(Date.now() / 1000);
  const header = base64Url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const payload = base64Url(JSON.stringify({ iss: apiKey, nbf: now - 10, exp: now + 600, ...claims }));
  const signature = crypto.createHmac('sha256', apiSecret).update(header + '.' + payload).digest();
  return header + '.' + payload + '.' + base64Url(signature);
}
const log = (...parts) => console.log('[voiceserver]', ...parts);

// Every peer connection of the server offers the same codecs and extensions, so what the
// publisher sends can be written to a subscriber after payload types and extension ids
// are translated.
function peerConfig(addresses) {
  return {
    codecs: {
      audio: [werift.useOPUS()],
      video: [werift.useVP8()],
    },
    headerExtensions: {
      audio: [werift.useSdesMid(), werift.useAudioLevelIndication()],
      // Simulcast layers are told apart by their RID: an answer without this extension
      // leaves every layer unrouted.
      video: [werift.useSdesMid(), werift.useSdesRTPStreamId()],
    },
    iceUseIpv6: false,
    iceInterfaceAddresses: addresses,
  };
}

class Room {
  constructor(name) {
    this.name = name;
    this.sid = newSid('RM_');
    this.participants = new Map(); // sid -> Participant
    this.createdAt = BigInt(Math.floor(Date.now() / 1000));
    this.speakers = new Map(); // participant sid -> level
    this.timer = setInterval(() => this.updateSpeakers(), SPEAKER_INTERVAL_MS);
  }

  info() {
    return new lk.Room({
      sid: this.sid,
      name: this.name,
      emptyTimeout: 300,
      departureTimeout: 20,
      creationTime: this.createdAt,
      numParticipants: this.participants.size,
    });
  }

  others(self) {
    return [...this.participants.values()].filter((p) => p !== self);
  }

  broadcastUpdate(changed) {
    const update = new lk.SignalResponse({
      message: { case: 'update', value: new lk.ParticipantUpdate({ participants: [changed.info()] }) },
    });
    for (const p of this.others(changed)) p.send(update);
  }

  updateSpeakers() {
    const now = Date.now();
    const next = new Map();
    for (const p of this.participants.values()) {
      const level = p.speakingLevel(now);
      if (level > 0) next.set(p.sid, level);
    }
    const stopped = [...this.speakers.keys()].filter((sid) => !next.has(sid));
    const started = [...next.keys()].some((sid) => !this.speakers.has(sid));
    this.speakers = next;
    if (stopped.length === 0 && !started) return;
    // The whole speaking set goes out on every change, loudest first, so a client that
    // takes the update as the list and one that merges it end up the same.
    const changed = [...next].sort((a, b) => b[1] - a[1]).map(([sid, level]) => new lk.SpeakerInfo({ sid, level, active: true }));
    for (const sid of stopped) changed.push(new lk.SpeakerInfo({ sid, level: 0, active: false }));
    const message = new lk.SignalResponse({
      message: { case: 'speakersChanged', value: new lk.SpeakersChanged({ speakers: changed }) },
    });
    for (const p of this.participants.values()) p.send(message);
  }

  close() {
    clearInterval(this.timer);
  }
}

// One track a participant publishes: its announced info, the receiving transceiver on the
// publisher connection once media arrives, and the subscribers it is written to.
class PublishedTrack {
  constructor(owner, info) {
    this.owner = owner;
    this.info = info;
    this.transceiver = null;
    this.layers = new Map(); // rid ('' without simulcast) -> { ssrc, lastAt }
    this.forwardedRid = null;
    this.rembAt = -Infinity;
    this.downTracks = new Set();
    this.levels = []; // [time, dBov] of recent audio packets
  }

  get isAudio() {
    return this.info.type === lk.TrackType.AUDIO;
  }

  onPacket(rid, rtp, now) {
    let layer = this.layers.get(rid);
    if (!layer) {
      layer = { ssrc: rtp.header.ssrc, lastAt: now };
      this.layers.set(rid, layer);
    }
    layer.ssrc = rtp.header.ssrc;
    layer.lastAt = now;
    if (this.isAudio) this.noteLevel(rtp, now);
    else if (now - this.rembAt >= REMB_INTERVAL_MS) this.reportBandwidth(now);
    const chosen = this.chooseLayer(now);
    if (chosen !== rid) return;
    for (const down of this.downTracks) down.write(rtp, rid);
  }

  // Forwards the best layer that is sending; switches only when the current one has gone
  // quiet or a better one starts, and asks the publisher for a keyframe on the new layer.
  chooseLayer(now) {
    const live = (rid) => {
      const l = this.layers.get(rid);
      return l && now - l.lastAt < 1000;
    };
    if (this.layers.has('')) return '';
    const best = LAYER_PREFERENCE.find(live) ?? null;
    if (best !== this.forwardedRid && (best !== null || !live(this.forwardedRid))) {
      this.forwardedRid = best;
      if (best !== null) this.requestKeyframe();
    }
    return this.forwardedRid;
  }

  // Tells the publisher how much the path takes (a receiver estimate, REMB), as a media server
  // does from the first packet on. This server measures nothing: on loopback and a private
  // network the path takes whatever a share sends, so it names a rate above every preset's.
  // Without a report the publisher's estimate grows a few percent a second from its start,
  // and a share of a changing screen is sent at a few frames a second for its first
  // half-minute.
  reportBandwidth(now) {
    const receiver = this.transceiver?.receiver;
    if (!receiver) return;
    this.rembAt = now;
    let exponent = 0;
    while (PUBLISHER_BANDWIDTH_BPS >= 2 ** (18 + exponent)) exponent++;
    const remb = new werift.ReceiverEstimatedMaxBitrate({
      senderSsrc: receiver.rtcpSsrc,
      mediaSsrc: 0,
      ssrcNum: this.layers.size,
      brExp: exponent,
      brMantissa: Math.floor(PUBLISHER_BANDWIDTH_BPS / 2 ** exponent),
      ssrcFeedbacks: [...this.layers.values()].map((l) => l.ssrc),
    });
    receiver.dtlsTransport.sendRtcp([new werift.RtcpPayloadSpecificFeedback({ feedback: remb })]).catch(() => {});
  }

  requestKeyframe() {
    if (!this.transceiver || this.isAudio) return;
    const layer = this.layers.get(this.forwardedRid ?? '');
    if (!layer) return;
    // The keyframe request has to name the layer's own SSRC, not the media section's.
    this.transceiver.receiver.sendRtcpPLI(layer.ssrc).catch(() => {});
  }

  noteLevel(rtp, now) {
    const uriById = this.owner.publisher.extIdUriMap;
    for (const ext of rtp.header.extensions) {
      if (uriById[ext.id] === AUDIO_LEVEL_URI && ext.payload.length > 0) {
        this.levels.push([now, ext.payload[0] & 0x7f]);
      }
    }
    while (this.levels.length && now - this.levels[0][0] > SPEAKER_WINDOW_MS) this.levels.shift();
  }

  // Linear level 0..1 over the recent window, 0 when silent or muted.
  speakingLevel(now) {
    if (!this.isAudio || this.info.muted) return 0;
    const recent = this.levels.filter(([t]) => now - t <= SPEAKER_WINDOW_MS);
    if (recent.length === 0) return 0;
    const mean = recent.reduce((sum, [, db]) => sum + db, 0) / recent.length;
    return mean < SPEAKING_DBOV ? Math.pow(10, -mean / 20) : 0;
  }
}

// One published track written to one subscriber. `reused`: the transceiver carried another
// track before, so the first packet continues that sender's numbering.
class DownTrack {
  constructor(subscriber, track, transceiver, reused) {
    this.subscriber = subscriber;
    this.track = track;
    this.transceiver = transceiver;
    this.lastRid = null;
    this.rebase = reused;
    this.pli = transceiver.sender.onPictureLossIndication.subscribe(() => track.requestKeyframe());
  }

  write(rtp, rid) {
    const sender = this.transceiver.sender;
    const packet = werift.RtpPacket.deSerialize(rtp.serialize());
    if (this.rebase || (this.lastRid !== null && rid !== this.lastRid)) {
      // A layer switch or a new track on the sender: keep sequence numbers and timestamps
      // running on for the receiver.
      sender.replaceRTP(packet.header, true);
      this.rebase = false;
    }
    this.lastRid = rid;
    // Extension ids are chosen per connection: translate them, drop what the subscriber
    // did not negotiate.
    const fromUri = this.track.owner.publisher.extIdUriMap;
    const toId = this.subscriber.subscriberIdByUri();
    packet.header.extensions = packet.header.extensions
      .map((ext) => ({ id: toId[fromUri[ext.id]], payload: ext.payload }))
      .filter((ext) => ext.id !== undefined);
    sender.sendRtp(packet).catch(() => {});
  }

  close() {
    this.pli.unSubscribe();
  }
}

class Participant {
  constructor(server, room, ws, claims) {
    this.server = server;
    this.room = room;
    this.ws = ws;
    this.identity = claims.sub;
    this.name = claims.name ?? '';
    this.joinedAtMs = Date.now();
    this.metadata = claims.metadata ?? '';
    this.sid = newSid('PA_');
    this.joinedAt = BigInt(Math.floor(Date.now() / 1000));
    this.version = 1;
    this.tracks = new Map(); // track sid -> PublishedTrack
    this.pendingByCid = new Map(); // cid -> PublishedTrack announced but without media yet
    this.downTracks = new Map(); // published track sid -> DownTrack
    this.idleTransceivers = []; // subscriber transceivers whose track has gone, for the next of their kind
    this.negotiating = null;
    this.renegotiate = false;
    this.answerWaiter = null;
    this.closed = false;
    this.resumed = false; // opened by an engine resuming a session it lost
    this.lastHeardAt = Date.now();

    this.publisher = new werift.RTCPeerConnection(peerConfig(server.addresses));
    this.subscriber = new werift.RTCPeerConnection(peerConfig(server.addresses));
    this.publisher.onIceCandidate.subscribe((c) => c && this.sendCandidate(c, lk.SignalTarget.PUBLISHER));
    this.subscriber.onIceCandidate.subscribe((c) => c && this.sendCandidate(c, lk.SignalTarget.SUBSCRIBER));
    this.publisher.onTransceiverAdded.subscribe((t) => this.onPublisherTransceiver(t));
    this.publisher.onRemoteTransceiverAdded.subscribe((t) => this.onPublisherTransceiver(t));
  }

  info(state = lk.ParticipantInfo_State.ACTIVE) {
    return new lk.ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      metadata: this.metadata,
      state,
      tracks: [...this.tracks.values()].map((t) => t.info),
      joinedAt: this.joinedAt,
      joinedAtMs: this.joinedAt * 1000n,
      version: this.version++,
      permission: new lk.ParticipantPermission({ canSubscribe: true, canPublish: true, canPublishData: true }),
      isPublisher: this.tracks.size > 0,
      kind: lk.ParticipantInfo_Kind.STANDARD,
    });
  }

  send(response) {
    if (this.ws.readyState === this.ws.OPEN) this.ws.send(response.toBinary());
  }

  sendCandidate(candidate, target) {
    const init = candidate.toJSON();
    this.send(new lk.SignalResponse({
      message: {
        case: 'trickle',
        value: new lk.TrickleRequest({
          candidateInit: JSON.stringify({ candidate: init.candidate, sdpMid: init.sdpMid, sdpMLineIndex: init.sdpMLineIndex }),
          target,
        }),
      },
    }));
  }

  subscriberIdByUri() {
    const byId = this.subscriber.extIdUriMap;
    const out = {};
    for (const [id, uri] of Object.entries(byId)) out[uri] = Number(id);
    return out;
  }

  join() {
    const others = this.room.others(this).map((p) => p.info());
    this.send(new lk.SignalResponse({
      message: {
        case: 'join',
        value: new lk.JoinResponse({
          room: this.room.info(),
          participant: this.info(),
          otherParticipants: others,
          serverVersion: '1.9.0',
          subscriberPrimary: false,
          pingTimeout: PING_TIMEOUT_S,
          pingInterval: PING_INTERVAL_S,
          serverInfo: new lk.ServerInfo({ edition: lk.ServerInfo_Edition.Standard, version: '1.9.0', protocol: 16 }),
        }),
      },
    }));
    this.room.broadcastUpdate(this);
    for (const other of this.room.others(this)) {
      for (const track of other.tracks.values()) if (track.transceiver) this.subscribe(track);
    }
  }

  async onSignal(request) {
    const { case: kind, value } = request.message;
    switch (kind) {
      case 'offer': return this.onPublisherOffer(value);
      case 'answer': return this.answerWaiter?.(value);
      case 'trickle': return this.onTrickle(value);
      case 'addTrack': return this.onAddTrack(value);
      case 'mute': return this.onMute(value);
      // A session opened by a resume is given up by its engine, which joins afresh: its leave
      // is not the user's, and the fresh join may come a moment after it.
      case 'leave': return this.close({ left: !this.resumed });
      case 'ping':
        return this.send(new lk.SignalResponse({ message: { case: 'pong', value: BigInt(Date.now()) } }));
      case 'pingReq':
        return this.send(new lk.SignalResponse({
          message: { case: 'pongResp', value: new lk.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }) },
        }));
      default:
        return undefined; // subscription settings, layers, metadata: nothing to do here
    }
  }

  async onPublisherOffer(offer) {
    await this.publisher.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    const answer = await this.publisher.createAnswer();
    await this.publisher.setLocalDescription(answer);
    this.send(new lk.SignalResponse({
      message: { case: 'answer', value: new lk.SessionDescription({ type: 'answer', sdp: this.publisher.localDescription.sdp, id: offer.id }) },
    }));
    this.dropUnpublished();
  }

  async onTrickle(trickle) {
    const init = JSON.parse(trickle.candidateInit);
    if (!init.candidate) return;
    const pc = trickle.target === lk.SignalTarget.PUBLISHER ? this.publisher : this.subscriber;
    await pc.addIceCandidate(init).catch(() => {});
  }

  onAddTrack(request) {
    const isVideo = request.type === lk.TrackType.VIDEO;
    const info = new lk.TrackInfo({
      sid: newSid('TR_'),
      type: request.type,
      name: request.name,
      muted: request.muted,
      width: request.width,
      height: request.height,
      simulcast: isVideo && request.layers.length > 1,
      disableDtx: request.disableDtx,
      source: request.source,
      layers: request.layers,
      mimeType: isVideo ? 'video/VP8' : 'audio/opus',
      stereo: request.stereo,
      disableRed: true,
      stream: request.stream,
    });
    this.pendingByCid.set(request.cid, new PublishedTrack(this, info));
    this.send(new lk.SignalResponse({
      message: { case: 'trackPublished', value: new lk.TrackPublishedResponse({ cid: request.cid, track: info }) },
    }));
  }

  // Media for an announced track: its transceiver carries the track's cid in its msid.
  onPublisherTransceiver(transceiver) {
    const attach = () => {
      const cid = transceiver.receiver.remoteTrackId;
      const streamId = transceiver.receiver.remoteStreamId;
      let track = this.pendingByCid.get(cid) ?? (streamId && this.pendingByCid.get(streamId));
      if (!track) {
        // Some publishers put the cid only in the stream id; match by kind as a last resort.
        track = [...this.pendingByCid.values()].find((t) => (t.isAudio ? 'audio' : 'video') === transceiver.kind);
      }
      if (!track || track.transceiver) return false;
      for (const [key, value] of this.pendingByCid) if (value === track) this.pendingByCid.delete(key);
      track.transceiver = transceiver;
      track.info.mid = transceiver.mid ?? '';
      this.tracks.set(track.info.sid, track);
      const listen = (t) => t.onReceiveRtp.subscribe((rtp) => track.onPacket(t.rid ?? '', rtp, Date.now()));
      for (const t of transceiver.receiver.tracks) listen(t);
      transceiver.onTrack.subscribe((t) => listen(t));
      this.room.broadcastUpdate(this);
      for (const other of this.room.others(this)) other.subscribe(track);
      return true;
    };
    if (!attach()) transceiver.onTrack.subscribe(() => attach());
  }

  // A track whose media section the publisher turned off is unpublished.
  dropUnpublished() {
    let changed = false;
    for (const [sid, track] of this.tracks) {
      const t = track.transceiver;
      const media = this.publisher._remoteDescription?.media.find((m) => m.rtp.muxId === t.mid);
      if (t.stopped || !media || media.direction === 'inactive' || media.direction === 'recvonly' || media.port === 0) {
        this.tracks.delete(sid);
        changed = true;
        for (const other of this.room.others(this)) other.unsubscribe(track);
        this.send(new lk.SignalResponse({
          message: { case: 'trackUnpublished', value: new lk.TrackUnpublishedResponse({ trackSid: sid }) },
        }));
      }
    }
    if (changed) this.room.broadcastUpdate(this);
  }

  onMute(request) {
    const track = this.tracks.get(request.sid) ?? [...this.pendingByCid.values()].find((t) => t.info.sid === request.sid);
    if (!track) return;
    track.info.muted = request.muted;
    this.room.broadcastUpdate(this);
  }

  speakingLevel(now) {
    let level = 0;
    for (const track of this.tracks.values()) level = Math.max(level, track.speakingLevel(now));
    return level;
  }

  subscribe(track) {
    if (this.closed || this.downTracks.has(track.info.sid)) return;
    const kind = track.isAudio ? 'audio' : 'video';
    const idle = this.idleTransceivers.findIndex((t) => t.kind === kind);
    const transceiver = idle >= 0
      ? this.idleTransceivers.splice(idle, 1)[0]
      : this.subscriber.addTransceiver(kind, { direction: 'sendonly' });
    transceiver.setDirection('sendonly');
    // The receiving client finds the publication from "participant sid|track sid".
    transceiver.sender.trackId = track.info.sid;
    transceiver.sender.streamIds = [`${track.owner.sid}|${track.info.sid}`];
    const down = new DownTrack(this, track, transceiver, idle >= 0);
    this.downTracks.set(track.info.sid, down);
    track.downTracks.add(down);
    this.negotiate().then(() => track.requestKeyframe());
  }

  // The track's media section stops sending but stays in the offer, for the next track of
  // its kind. Taking it out rejects it, and once the client's answer has no media section
  // left in the bundle, the client closes the shared transport: nothing sent later reaches
  // it. Receive-only rather than inactive, which this engine offers as rejected too.
  unsubscribe(track) {
    const down = this.downTracks.get(track.info.sid);
    if (!down) return;
    this.downTracks.delete(track.info.sid);
    track.downTracks.delete(down);
    down.close();
    if (this.closed) return;
    down.transceiver.setDirection('recvonly');
    this.idleTransceivers.push(down.transceiver);
    this.negotiate();
  }

  // Offers to the subscriber connection one at a time; changes that arrive meanwhile go
  // into one more round.
  negotiate() {
    if (this.negotiating) {
      this.renegotiate = true;
      return this.negotiating;
    }
    this.negotiating = (async () => {
      do {
        this.renegotiate = false;
        if (this.closed) break;
        const offer = await this.subscriber.createOffer();
        await this.subscriber.setLocalDescription(offer);
        const answered = new Promise((resolve) => { this.answerWaiter = resolve; });
        this.send(new lk.SignalResponse({
          message: { case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp: this.subscriber.localDescription.sdp }) },
        }));
        const answer = await answered;
        this.answerWaiter = null;
        if (this.closed) break;
        await this.subscriber.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
      } while (this.renegotiate);
    })().catch((e) => log('negotiation failed for', this.sid, e.message)).finally(() => { this.negotiating = null; });
    return this.negotiating;
  }

  // How it ended: `left` (it said goodbye, or was put out), `replaced` (the same identity is
  // in the room on a newer session, so it has not left), or neither (the connection ended
  // without a word: it has left unless it comes back soon).
  close({ left = false, replaced = false } = {}) {
    if (this.closed) return;
    this.closed = true;
    this.answerWaiter?.({ sdp: '' });
    this.room.participants.delete(this.sid);
    for (const other of this.room.participants.values()) {
      for (const track of this.tracks.values()) other.unsubscribe(track);
    }
    for (const down of this.downTracks.values()) {
      down.track.downTracks.delete(down);
      down.close();
    }
    const gone = new lk.SignalResponse({
      message: { case: 'update', value: new lk.ParticipantUpdate({ participants: [this.info(lk.ParticipantInfo_State.DISCONNECTED)] }) },
    });
    for (const other of this.room.participants.values()) other.send(gone);
    this.publisher.close().catch(() => {});
    this.subscriber.close().catch(() => {});
    try {
      this.ws.close();
    } catch (e) {
      // the socket has gone already
    }
    this.server.participantLeft(this.room, this, replaced ? 'replaced' : left ? 'left' : 'unsaid');
    log('left', this.room.name, this.sid);
  }
}

class VoiceServer {
  constructor({ apiKey, apiSecret, addresses, webhook = null }) {
    this.verifier = new TokenVerifier(apiKey, apiSecret);
    this.apiKey = apiKey;
    this.apiSecret = apiSecret;
    this.webhook = webhook;
    this.hooks = Promise.resolve(); // sent one after the other, in the order they happened
    this.removedAt = new Map(); // "room\nidentity" -> seconds: tokens issued before or in that second are refused
    this.addresses = addresses;
    this.rooms = new Map();
    this.unsaid = new Map(); // "room\nidentity" -> timer of a left not yet told
    this.pings = setInterval(() => this.putOutSilent(), 1000);
    this.http = http.createServer((req, res) => this.onHttp(req, res));
    this.wss = new WebSocketServer({ noServer: true });
    this.http.on('upgrade', (req, socket, head) => this.onUpgrade(req, socket, head));
  }

  listen(host, port) {
    return new Promise((resolve, reject) => {
      this.http.once('error', reject);
      this.http.listen(port, host, () => resolve(this.http.address()));
    });
  }

  async authorize(url, headers) {
    const bearer = /^Bearer (.+)$/i.exec(headers.authorization ?? '');
    const token = bearer ? bearer[1] : url.searchParams.get('access_token');
    if (!token) throw Object.assign(new Error('no token'), { status: 401 });
    try {
      const claims = await this.verifier.verify(token);
      if (!claims.sub || !claims.video?.roomJoin || !claims.video?.room) throw new Error('no room grant');
      const removed = this.removedAt.get(claims.video.room + '\n' + claims.sub);
      // Token times are whole seconds: one issued in the second of the removal may have been
      // issued before it, so it is refused too (a member let in again takes a token later).
      if (removed !== undefined && !(Number(claims.iat) > removed)) throw new Error('removed from the room');
      return claims;
    } catch (e) {
      throw Object.assign(new Error('invalid token'), { status: 401 });
    }
  }

  async onHttp(req, res) {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/twirp/livekit.RoomService/RemoveParticipant' && req.method === 'POST') {
      await this.removeParticipant(req, res);
      return;
    }
    if (url.pathname === '/rtc/validate') {
      try {
        await this.authorize(url, req.headers);
        res.writeHead(200).end('success');
      } catch (e) {
        res.writeHead(e.status ?? 500).end(e.message);
      }
      return;
    }
    res.writeHead(404).end('not found');
  }

  async removeParticipant(req, res) {
    const twirpError = (status, code, msg) =>
      res.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify({ code, msg }));
    let body;
    try {
      const chunks = [];
      for await (const chunk of req) chunks.push(chunk);
      body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    } catch (e) {
      twirpError(400, 'malformed', 'the request is not JSON');
      return;
    }
    const bearer = /^Bearer (.+)$/i.exec(req.headers.authorization ?? '');
    let claims;
    try {
      claims = bearer ? await this.verifier.verify(bearer[1]) : null;
    } catch (e) {
      claims = null;
    }
    if (!claims?.video?.roomAdmin || claims.video.room !== body.room) {
      twirpError(401, 'unauthenticated', 'permissions denied');
      return;
    }
    const room = this.rooms.get(String(body.room ?? ''));
    const found = room ? [...room.participants.values()].filter((p) => p.identity === body.identity) : [];
    this.removedAt.set(body.room + '\n' + body.identity, Math.floor(Date.now() / 1000));
    if (found.length === 0) {
      twirpError(404, 'not_found', 'participant not found');
      return;
    }
    for (const p of found) {
      p.send(new lk.SignalResponse({
        message: { case: 'leave', value: new lk.LeaveRequest({ canReconnect: false, reason: lk.DisconnectReason.PARTICIPANT_REMOVED, action: lk.LeaveRequest_Action.DISCONNECT }) },
      }));
      p.close({ left: true });
    }
    res.writeHead(200, { 'Content-Type': 'application/json' }).end('{}');
  }

  // Tells the webhook that `participant` has left `room`; a webhook that is down misses it.
  notifyLeft(room, participant) {
    if (!this.webhook) return;
    const body = JSON.stringify({
      event: 'participant_left',
      id: newSid('EV_'),
      createdAt: String(Math.floor(Date.now() / 1000)),
      room: { sid: room.sid, name: room.name },
      participant: {
        sid: participant.sid, identity: participant.identity, name: participant.name ?? '',
        joinedAt: String(Math.floor(participant.joinedAtMs / 1000)), joinedAtMs: String(participant.joinedAtMs),
      },
    });
    const sha256 = crypto.createHash('sha256').update(body).digest('base64');
    const token = signedToken(this.apiKey, this.apiSecret, { sha256 });
    this.hooks = this.hooks.then(() => new Promise((resolve) => {
      const request = http.request(this.webhook, {
        method: 'POST',
        headers: { 'Content-Type': 'application/webhook+json', Authorization: token, 'Content-Length': Buffer.byteLength(body) },
        timeout: 5000,
      }, (response) => {
        response.resume();
        response.on('end', resolve);
      });
      request.on('timeout', () => request.destroy(new Error('timed out')));
      request.on('error', (e) => {
        log('webhook failed', e.message);
        resolve();
      });
      request.end(body);
    }));
  }

  async onUpgrade(req, socket, head) {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname !== '/rtc') {
      socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
      return;
    }
    let claims;
    try {
      claims = await this.authorize(url, req.headers);
    } catch (e) {
      socket.end(`HTTP/1.1 ${e.status ?? 500} Unauthorized\r\n\r\n`);
      return;
    }
    const resuming = url.searchParams.get('reconnect') === '1';
    this.wss.handleUpgrade(req, socket, head, (ws) => this.onJoin(ws, claims, resuming));
  }

  // `resuming`: the engine that had a session here comes back after losing its connection.
  onJoin(ws, claims, resuming) {
    const roomName = claims.video.room;
    let room = this.rooms.get(roomName);
    if (!room) {
      room = new Room(roomName);
      this.rooms.set(roomName, room);
    }
    const key = roomName + '\n' + claims.sub;
    clearTimeout(this.unsaid.get(key));
    this.unsaid.delete(key);
    for (const existing of [...room.participants.values()]) {
      if (existing.identity !== claims.sub) continue;
      // Another client of the same user joined: it wins, and the older one is told not to
      // come back, or the two would displace each other for good. A session opened by a
      // resume is not answered as a resume is (this server has no ICE restart), so its
      // engine gives it up and joins afresh: that join is the same client's.
      if (!resuming && !existing.resumed) {
        existing.send(new lk.SignalResponse({
          message: { case: 'leave', value: new lk.LeaveRequest({ canReconnect: false, reason: lk.DisconnectReason.DUPLICATE_IDENTITY, action: lk.LeaveRequest_Action.DISCONNECT }) },
        }));
      }
      existing.close({ replaced: true });
    }
    // The one replaced may have been the last there, and its room closed with it: the
    // successor opens the room anew, where whoever joins next will be too.
    if (this.rooms.get(roomName) !== room) {
      room = new Room(roomName);
      this.rooms.set(roomName, room);
    }
    const participant = new Participant(this, room, ws, claims);
    participant.resumed = resuming;
    room.participants.set(participant.sid, participant);
    log('joined', roomName, participant.sid);
    let queue = Promise.resolve();
    ws.on('message', (data) => {
      // Heard from, whatever the signals before this one still wait for.
      participant.lastHeardAt = Date.now();
      let request;
      try {
        request = lk.SignalRequest.fromBinary(new Uint8Array(data));
      } catch (e) {
        return;
      }
      queue = queue.then(() => participant.onSignal(request)).catch((e) => log('signal failed', e.message));
    });
    ws.on('close', () => participant.close());
    participant.join();
  }

  // Whether the identity is in the room on another session: one that ends beside it (an
  // engine's old session, put out for silence once its restart has joined) has not left.
  stillThere(roomName, identity) {
    const room = this.rooms.get(roomName);
    return !!room && [...room.participants.values()].some((p) => p.identity === identity && !p.closed);
  }

  participantLeft(room, participant, how) {
    const key = room.name + '\n' + participant.identity;
    if (how === 'left' && !this.stillThere(room.name, participant.identity)) this.notifyLeft(room, participant);
    if (how === 'unsaid' && !this.unsaid.has(key)) {
      this.unsaid.set(key, setTimeout(() => {
        this.unsaid.delete(key);
        if (!this.stillThere(room.name, participant.identity)) this.notifyLeft(room, participant);
      }, RESUME_WINDOW_MS));
    }
    if (room.participants.size === 0) {
      room.close();
      this.rooms.delete(room.name);
    }
  }

  // A participant that stopped pinging (a frozen process, a link that went down without a
  // reset) is put out once the timeout it was told has passed.
  putOutSilent() {
    const now = Date.now();
    for (const room of [...this.rooms.values()]) {
      for (const p of [...room.participants.values()]) {
        if (now - p.lastHeardAt > PING_TIMEOUT_S * 1000) {
          log('no ping from', p.sid, 'for', PING_TIMEOUT_S, 's');
          p.close({ left: !p.resumed });
        }
      }
    }
  }

  close() {
    clearInterval(this.pings);
    for (const timer of this.unsaid.values()) clearTimeout(timer);
    this.unsaid.clear();
    for (const room of [...this.rooms.values()]) {
      for (const p of [...room.participants.values()]) p.close({ left: true });
      room.close();
    }
    this.wss.close();
    return new Promise((resolve) => this.http.close(() => resolve()));
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const apiKey = process.env.OSTRIM_VOICE_API_KEY;
  const apiSecret = process.env.OSTRIM_VOICE_API_SECRET;
  if (!apiKey || !apiSecret) {
    console.error('OSTRIM_VOICE_API_KEY and OSTRIM_VOICE_API_SECRET must be set');
    process.exit(2);
  }
  const addresses = args.iceHost ? { udp4: args.iceHost } : undefined;
  const server = new VoiceServer({ apiKey, apiSecret, addresses, webhook: args.webhook });
  const address = await server.listen(args.host, args.port);
  console.log(`voiceserver listening on ws://${address.address}:${address.port}`);
  const stop = () => server.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  if (args.exitWithStdin) {
    // A parent that goes away takes the server with it.
    process.stdin.on('end', stop);
    process.stdin.resume();
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { VoiceServer };
