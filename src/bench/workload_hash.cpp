/*
 * Builds one fixed text from the measuring parameters, the granted priority class and copies of
 * each part's constants, and stores its FNV-1a 64 hash as 16 hex digits in the run's integrity
 * record. A change in any character gives a different text and, in practice, a different hash.
 */
#include "bench/workload_hash.h"

#include <cstdio>

#include "diagnostics/priority_guard.h"

namespace quorvalen {
namespace {

// The description keeps its own copies of the constants of the kernels and parts: a change
// there must be made here too, so the fingerprint changes with it.

std::string cpu_section() {
  return "cpu[cpu_int_scalar,cpu_fp_simd,cpu_branch,cpu_crypto,cpu_compress,cpu_mem_bw,cpu_mem_lat]"
         "|int_scalar:schritte=4096"
         "|fp_simd:schritte=32768,ketten=8"
         "|branch:strom=8388608,befehle=16384,saat=51554f5256414c45"
         "|crypto:bloecke=8,durchgaenge=4096"
         "|compress:daten=1048576,sorte=65536,saat=4b4f4c424e455441,stufe=6"
         "|memory:bw_feld_min=134217728,lat_min=268435456,cache_faktor=4,max=8589934592,zeile=16,"
         "spruenge=1024,saat=5a45494745525245,k=0.41421356237309509,"
         "nt=gleichschritt,wanduhr-ganze-runden,kurve-je-runde"
         "|skalierung=fp_simd,sonst int_scalar"
         "|kurve:gebunden,kerne-dann-smt,klassen-absteigend,systemkern-zuletzt,gruppen=abwechselnd,"
         "aufwaermen=300ms,anlauf=1s,spaet=100ms,stillstand=0.01,bezug=die-anderen-threads-im-abschnitt,"
         "rauschen=0.03,wiederholen=1,dann-ohne-bindung"
         "|start=nt:gemeinsam";
}

std::string gpu_section() {
  return "gpu[gpu_fp32_fma,gpu_mem_linear,gpu_mem_scattered,gpu_q4_matvec,gpu_atomic_add,gpu_raster_fill,"
         "gpu_link_h2d,gpu_link_d2h]"
         "|backend=windows:dx12>vulkan,sonst:vulkan"
         "|shader=dx12:dxc-eingebettet,ohne:fxc-zaehlt-nicht"
         "|pruefung=indizes=ja,schleifenzaehler=nein"
         "|zusatz=pci-aufsteigend,ohne-adresse-danach,integriert-zuletzt,messen-nach-probelauf"
         "|oc=verschiebung>0,oder:hoechsttakt>nennwert+0%"
         "|workgroup=min(256,limits)>=32"
         "|submit=0.04,hart=0.4,dispatch=0.02..0.1,anpassen=2"
         "|integriert=ohne-gpu_link,link=integriert,hersteller-gegengeprueft"
         "|gpu_fp32:gruppen=1024,iters=4096>=64,ketten=8"
         "|gpu_mem:wunsch=268435456,gruppen=512,spruenge=256>=16"
         "|gpu_q4:block=32x4bit+f16=18B,spalten=8192,zeilen=57344,faeden=16,zeilen_je_faden=4,getrennt,"
         "ohne-subgroups,min=67108864,pruefung=8@0.0001"
         "|gpu_atomic:gruppen=512,iters=256>=16,zaehler=4096"
         "|gpu_raster:1920x1080,dreiecke=32>=4"
         "|gpu_link:bytes=67108864|gemeinsam=400ms|h2d-quelle=lesepuffer,sonst:schreibpuffer";
}

// The sizes, pause=300ms and rampe=70ms repeat TEST_FILE_1G/256M/64M, StorageKern::pause and the
// cap in storage_lead_in; changing one of those without this text would leave the fingerprint
// unchanged.
std::string storage_section() {
  return "ssd[ssd_seq_read,ssd_rand4k_qd1,ssd_rand4k_qd32,ssd_seq_write]"
         "|datei=1073741824"
         "|stufen=[1073741824, 268435456, 67108864]"
         "|probe=16777216|block_seq=1048576|block_4k=4096|tiefe_seq=8|tiefe_qd32=32"
         "|schreibdauer=350ms|pause=300ms|rampe=70ms|einlauf=250ms,0.05,4s"
         "|fehler_max=64|tiefengewinn_min=1.2|tiefe_erreicht_min=0.75|seq_lesen_verworfen=1"
         "|weg=windows:no_buffering+fua-beim-schreiben,sonst:buffered"
         "|rand4k=windows:overlapped-ein-faden,sonst:ein-faden-je-zugriff"
         "|haltegriff=windows:loeschen+no_buffering,sonst:keiner";
}

}  // namespace

std::string procedure_description(uint8_t priority_code) {
  // The class name is placed after prioritaet=, so runs at different granted classes get different
  // hashes.
  std::string priority = priority_code == 0 ? "high" : std::string(priority_class_name(priority_code));
  // The third Schranken pair, 0.08 and 0.15, is the pair StorageKern returns.
  return "geruest|dauer=1s,aufwaermen=1.2s,wiederholungen=5,abschnitte=10,nachmessen=3"
         "|vorlauf=3s|fremdlast=0.15"
         "|schranken=Schranken { mad_max: 0.03, range_max: 0.05 },Schranken { mad_max: 0.08, range_max: 0.12 },"
         "Schranken { mad_max: 0.08, range_max: 0.15 },Schranken { mad_max: 0.08, range_max: 0.2 }"
         "|budget=240,56,32|prioritaet=" +
         priority + "||" + cpu_section() + "||" + gpu_section() + "||" + storage_section();
}

// Each byte is XORed into the low bits and then multiplied by the 64-bit FNV prime with
// wrap-around; an empty input returns hash unchanged, so chained calls continue one hash.
uint64_t fnv1a_64(std::string_view bytes, uint64_t hash) {
  uint64_t h = hash;
  for (unsigned char byte : bytes) {
    h ^= byte;
    h *= 0x100000001b3ULL;
  }
  return h;
}

void record_workload_hash(Run& run) {
  // 17 chars hold 16 hex digits plus the terminator; %016llx pads with leading zeros, so the text
  // is always 16 digits long.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(fnv1a_64(procedure_description(GRANTED_PRIORITY.load()))));
  run.integrity.workload_hash = std::string(digits);
}

}  // namespace quorvalen
